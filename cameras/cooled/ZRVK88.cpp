#include "cameras/cooled/ZRVK88.h"

#include "cameras/cooled/CooledShape.h"

namespace {

constexpr uint32_t K88_WIDTH = 6512, K88_HEIGHT = 4870;

const cooled::CooledShape K88_SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 6512, 4870, true, 3.45, 22.4664, 16.8015,
    0, 0, 4, true, {0, 0, 6512, 4870}, {0, 0, 10, 4870}, 0, 6512};

}  // namespace

ZRVK88::ZRVK88() {
    cooled::Construct(*this, K88_SHAPE);
}

const cooled::LaterModel& ZRVK88::Model() {
    static const cooled::LaterModel model =
        cooled::GainDModel("ZRVK88", K88_WIDTH, K88_HEIGHT, cooled::RowRounding::FourPlusTwo, 402);
    return model;
}

uint32_t ZRVK88::SetChipSpeed(void* handle, uint32_t speed) { return cooled::LaterSetSpeed(*this, handle, speed); }

uint32_t ZRVK88::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}
