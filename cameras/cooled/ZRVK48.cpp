#include "cameras/cooled/ZRVK48.h"

#include "cameras/cooled/CooledShape.h"

namespace {

constexpr uint32_t K48_WIDTH = 1624, K48_HEIGHT = 1136;

const cooled::CooledShape K48_SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 1624, 1136, true, 9.0, 14.616, 10.224, 0,
    0, 4, true, {0, 0, 1624, 1136}, {0, 0, 10, 1136}, 0, 1624};

}  // namespace

ZRVK48::ZRVK48() {
    cooled::Construct(*this, K48_SHAPE);
}

const cooled::LaterModel& ZRVK48::Model() {
    static const cooled::LaterModel model =
        cooled::GainDModel("ZRVK48", K48_WIDTH, K48_HEIGHT, cooled::RowRounding::Eight, 400);
    return model;
}

uint32_t ZRVK48::SetChipSpeed(void* handle, uint32_t speed) { return cooled::LaterSetSpeed(*this, handle, speed); }

uint32_t ZRVK48::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}
