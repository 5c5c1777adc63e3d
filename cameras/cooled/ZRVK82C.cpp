#include "cameras/cooled/ZRVK82C.h"

#include "cameras/cooled/CooledShape.h"

namespace {

constexpr uint32_t K82C_WIDTH = 6112, K82C_HEIGHT = 4120;

const cooled::CooledShape K82C_SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 6112, 4120, true, 5.96, 36.42752, 24.5552,
    0, 0, 4, true, {4, 60, 6072, 4044}, {0, 0, 10, 4044}, 1, 6112};

}  // namespace

ZRVK82C::ZRVK82C() {
    cooled::Construct(*this, K82C_SHAPE);
}

const cooled::LaterModel& ZRVK82C::Model() {
    static const cooled::LaterModel model =
        cooled::MarginCutModel("ZRVK82C", K82C_WIDTH, K82C_HEIGHT, cooled::LaterGain::C,
                               {cooled::LOW_HIGH_GAIN_MODES, 2, K82C_WIDTH, K82C_HEIGHT}, 60, 4104, false);
    return model;
}
