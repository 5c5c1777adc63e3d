#include "cameras/usb3/Usb3SharedOps.h"

#include <cmath>
#include <limits>

#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/CYDEV.h"
#include "zorvex.h"

namespace usb3shared {
namespace {

constexpr uint16_t FPGA_VERSION_FIRST = 200;

// Two big-endian 16-bit halves of a 32-bit value, low half first.
void putHalves(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
    out[2] = static_cast<uint8_t>(v >> 24);
    out[3] = static_cast<uint8_t>(v >> 16);
}

}  // namespace

uint32_t SetWriteFPGA(ZRVG3BASE& camera, void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    if (fpga == 0) {
        camera.WriteTarvosFPGA(handle, reg, value);
        return 0;
    }
    if (fpga == 1) {
        camera.WriteFPGAAuxReg(handle, reg, value);
        return 0;
    }
    return ZORVEX_ERROR;
}

uint32_t GetFPGAVersion(ZRVG3BASE& camera, void* handle, uint8_t fpgaIndex, uint8_t* out) {
    if (out == nullptr) return ZORVEX_ERROR;
    for (uint16_t i = 0; i < 4; ++i) out[i] = fpgaIndex == 0 ? camera.ReadFPGAByte(handle, FPGA_VERSION_FIRST + i) : 0;
    return fpgaIndex == 0 ? 0 : ZORVEX_ERROR;
}

uint32_t SetWriteCMOS(ZRVG3BASE& camera, void* handle, uint8_t, uint16_t reg, uint16_t value) {
    uint8_t byte = static_cast<uint8_t>(value);
    return camera.vendTXD_Ex(handle, REQ_SENSOR_WRITE, static_cast<uint16_t>(reg >> 8), reg, &byte, 1);
}

uint32_t SetStreamMode(ZRVBASE& camera, uint8_t mode) {
    camera.streammode = mode;
    return 0;
}

std::array<uint8_t, 8> LongExposureBlock(uint32_t vmax, uint32_t count) {
    std::array<uint8_t, 8> block{};
    putHalves(block.data(), vmax - 1024);
    putHalves(block.data() + 4, count);
    return block;
}

void FocusWindow(ZRVBASE& camera) {
    camera.camxbin = camera.camybin = 1;
    camera.overScanStartX = camera.overScanStartY = camera.overScanSizeX = camera.overScanSizeY = 0;
    camera.camx = FOCUS_WIDTH;
    camera.camy = FOCUS_HEIGHT;
}

int32_t Truncate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

UsbStreamReader* CyusbReader(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD || cydev[index].ioType.load() != ZORVEX_USBTYPE_CYUSB) return nullptr;
    return cydev[index].asyncio.load();
}

}  // namespace usb3shared
