#include "cameras/cooled/ZRVK54C.h"

#include "cameras/cooled/CooledShape.h"

namespace {

constexpr uint32_t K54C_WIDTH = 3016, K54C_HEIGHT = 3028;

const cooled::CooledShape K54C_SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 3016, 3028, true, 3.76, 11.34016,
    11.38528, 0, 0, 1, true, {0, 60, 3008, 2952}, {0, 0, 10, 2952}, 1, 3016};

const char* const K54C_MODE_NAMES[] = {"PhotoGraphic DSO 16BIT", "High Gain Mode 16BIT", "Extend Fullwell Mode"};

}  // namespace

ZRVK54C::ZRVK54C() {
    cooled::Construct(*this, K54C_SHAPE);
}

const cooled::LaterModel& ZRVK54C::Model() {
    static const cooled::LaterModel model =
        cooled::MarginCutModel("ZRVK54C", K54C_WIDTH, K54C_HEIGHT, cooled::LaterGain::B,
                               {K54C_MODE_NAMES, 3, K54C_WIDTH, K54C_HEIGHT}, 14, 3012, true);
    return model;
}
