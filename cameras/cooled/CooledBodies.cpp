#include "cameras/cooled/CooledBodies.h"

#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace cooled {
namespace {

constexpr uint16_t FPGA_VERSION_FIRST = 200;
constexpr uint32_t VERSION_BYTES = 4;

}  // namespace

uint32_t SendOffsetPair(ZRVBASE& c, void* handle, double offset) {
    const auto o = static_cast<uint16_t>(usb3shared::Truncate(offset));
    c.LowLevelA8(handle, o, o, 0, 0, 0, 0);
    return 0;
}

uint32_t SendLiveSpeed(ZRVBASE& c, void* handle, uint32_t speed) {
    if (c.streammode == 1) {
        c.camspeed = speed;
        c.LowLevelA1(handle, static_cast<uint8_t>(speed));
    } else {
        c.camspeed = 1;
    }
    return 0;
}

void RestartOnNewGeometry(ZRVBASE& c, void* handle, int32_t* lastx, int32_t* lasty, int32_t* lastbits) {
    if (c.streammode != 1) return;
    const auto x = static_cast<int32_t>(c.chipoutputsizex), y = static_cast<int32_t>(c.chipoutputsizey);
    const auto bits = static_cast<int32_t>(c.chipoutputbits);
    if (x == *lastx && y == *lasty && bits == *lastbits && c.isasylive == 1) return;
    *lastx = x;
    *lasty = y;
    *lastbits = bits;
    const int32_t depth = (bits + 7) & ~7;
    const uint64_t bytes = uint64_t(uint32_t(x)) * uint32_t(y) * uint32_t(depth) / 8;
    ZLOG("ZORVEX|cooled|UpdateParameters|reader restarted at %d x %d x %d", x, y, depth);
    // The transport stops a running reader, sets it up anew and starts it.
    InitAsyQCamLive(handle, x, y, depth, bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1);
    BeginAsyQCamLive(handle);
    c.isasylive = 1;
}

uint32_t ReadFPGAVersionBanks(ZRVG3BASE& c, void* handle, uint8_t bank, uint8_t* out) {
    if (out == nullptr) return ZORVEX_ERROR;
    for (uint32_t i = 0; i < VERSION_BYTES; ++i) {
        const auto reg = static_cast<uint16_t>(FPGA_VERSION_FIRST + i);
        out[i] = bank == 0 ? c.ReadFPGAByte(handle, reg) : bank == 1 ? c.ReadFPGAByteBank1(handle, reg) : 0;
    }
    return bank <= 1 ? 0 : ZORVEX_ERROR;
}

}  // namespace cooled
