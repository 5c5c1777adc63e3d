#include "cameras/cooled/ZRVK99M.h"

#include "cameras/cooled/CooledShape.h"

namespace {

constexpr uint32_t K99M_WIDTH = 3016, K99M_HEIGHT = 3028;

const cooled::CooledShape K99M_SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 3016, 3028, true, 3.76, 11.34016,
    11.38528, 0, 0, 1, true, {0, 60, 3008, 2952}, {0, 0, 10, 2952}, 1, 3016};

}  // namespace

ZRVK99M::ZRVK99M() {
    cooled::Construct(*this, K99M_SHAPE);
}

const cooled::LaterModel& ZRVK99M::Model() {
    static const cooled::LaterModel model =
        cooled::MarginCutModel("ZRVK99M", K99M_WIDTH, K99M_HEIGHT, cooled::LaterGain::C,
                               {cooled::LOW_HIGH_GAIN_MODES, 2, K99M_WIDTH, K99M_HEIGHT}, 14, 3012, true);
    return model;
}
