#include "cameras/cooled/CooledBodies.h"

#include <algorithm>

#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "core/Log.h"
#include "platform/win32.h"
#include "transport/CMOSDLL.h"

namespace cooled {
namespace {

constexpr uint16_t FPGA_VERSION_FIRST = 200;
constexpr uint32_t VERSION_BYTES = 4;
constexpr uint16_t REG_GPS = 142, REG_GPS_39 = 39, REG_GPS_56 = 56;
constexpr DWORD START_SETTLE_MS = 200;

}  // namespace

void SendStartCode(ZRVG3BASE& c, void* handle, const char* name, bool live, uint8_t liveDrops) {
    if (live) {
        c.cambits = c.chipoutputbits = 8;
        ZLOG("ZORVEX|%s|InitChipRegs|Init to Single Frame Mode LowLevel A0 00", name);
        c.LowLevelA0(handle, 0, 0, 0, 0);
        Sleep(START_SETTLE_MS);
        c.skipframes = liveDrops;
    } else {
        c.cambits = c.chipoutputbits = 16;
        ZLOG("ZORVEX|%s|InitChipRegs|Init to Single Frame Mode LowLevel A0 01", name);
        c.LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(START_SETTLE_MS);
        c.LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(START_SETTLE_MS);
        c.skipframes = 0;
    }
}

uint32_t SendPairedGain(ZRVBASE& c, void* handle, double gain, uint16_t analogMost) {
    constexpr uint16_t DIGITAL_UNIT = 8;
    c.camgain = gain;
    c.isgainupdate = 1;
    uint16_t a = analogMost, d = DIGITAL_UNIT;
    if (gain <= analogMost) {
        a = static_cast<uint16_t>(usb3shared::Truncate(gain));
    } else {
        d = static_cast<uint16_t>(usb3shared::Truncate(gain - analogMost + DIGITAL_UNIT));
    }
    c.LowLevelA4(handle, a, d, a, d, a, d);
    return 0;
}

uint32_t SendLoggedDepth(ZRVBASE& c, void* handle, uint32_t bits, const char* name) {
    const bool sixteen = bits == 16;
    c.chipoutputbits = c.cambits = sixteen ? 16 : 8;
    ZLOG("ZORVEX|%s|SetChipBitsMode|%s", name, sixteen ? "16bits mode" : "8bits mode");
    c.LowLevelA7(handle, sixteen ? 1 : 0);
    return 0;
}

uint32_t StartDDRExposure(ZRVG3COOLBASE& c, void* handle) {
    ReinitForStreamMode(c, handle, 0, "cooled");
    c.flagquit = 0;
    c.skipframes = 0;
    c.LowLevelA6(handle, 0);
    c.exposurestate = EXPOSURE_STARTED;
    Beep(1000, 100);
    return 0;
}

// The bins stay as the caller set them (1 on a new camera): a program that
// sets the bins before the init keeps them. The init's start code gave the
// mode's own depth; a depth the program set is taken again.
void FinishInit(ZRVG3COOLBASE& c, void* handle) {
    RecordInitMode(c);
    TakeProgramDepth(c, handle);
    const uint32_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
    c.SetChipResolution(handle, 0, 0, c.ccdimagew / bx, c.ccdimageh / by);
}

void RecordInitMode(ZRVG3COOLBASE& c) { c.initstreammode = c.streammode == 1 ? 1 : 0; }

void TakeProgramDepth(ZRVBASE& c, void* handle) {
    const uint32_t bits = c.programbits.load();
    if (bits != 0 && bits != c.cambits) c.SetChipBitsMode(handle, bits);
}

void ReinitForStreamMode(ZRVG3COOLBASE& c, void* handle, uint8_t mode, const char* name) {
    if (c.initstreammode.load() == mode) return;
    ZLOG("ZORVEX|%s|ReinitForStreamMode|set up for stream mode %d, switching to %d as a mode change and init would", name,
         c.initstreammode.load(), mode);
    // What a mode change ends first: the live reader, or an exposure.
    if (mode == 0) {
        c.StopLiveExposure(handle);
    } else {
        c.CancelExposingAndReadout(handle);
    }
    // The set-up may preset an exposure and a speed of its own, and it leaves
    // the whole image of its mode: the caller's exposure and speed stay, and
    // so do the image of the last InitZORVEX and a region the caller cut on it.
    const double exposure = c.camtime;
    const uint32_t speed = c.camspeed;
    const ZRVG3COOLBASE::Image image = c.image;
    const uint32_t chipw = c.ccdimagew, chiph = c.ccdimageh;
    const double mmw = c.ccdchipw, mmh = c.ccdchiph;
    const uint32_t area[4] = {c.onlyStartX, c.onlyStartY, c.onlySizeX, c.onlySizeY};
    const uint32_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
    const uint32_t x = c.unbinningx / bx, y = c.unbinningy / by, w = c.camx, h = c.camy;
    // The mode change itself is the family base's (the record follows, so
    // that an unplug ends what now runs); these cameras then need the init.
    c.EnterStreamMode(handle, mode, name);
    c.InitChipRegs(handle);
    if (c.camtime != exposure) c.SetChipExposeTime(handle, exposure);
    // The speed kept for live video while single frames ran reaches it.
    if (c.IsChipHasFunction(CONTROL_SPEED) == 0) c.SetChipSpeed(handle, speed);
    c.image = image;
    c.ccdimagew = chipw;
    c.ccdimageh = chiph;
    c.ccdchipw = mmw;
    c.ccdchiph = mmh;
    // The set-up counted the effective area on its own mode's image.
    c.onlyStartX = area[0];
    c.onlyStartY = area[1];
    c.onlySizeX = area[2];
    c.onlySizeY = area[3];
    if (w > 0 && h > 0 && c.SetChipResolution(handle, x, y, w, h) != 0) {
        // No pixel of the region on the new mode's image: its whole image.
        c.SetChipResolution(handle, 0, 0, chipw / bx, chiph / by);
    }
}

uint32_t TakeStreamMode(ZRVG3COOLBASE& c, void* handle, uint8_t mode, const char* name) {
    c.ZRVBASE::SetStreamMode(handle, mode);
    if (c.initstreammode.load() >= 0) ReinitForStreamMode(c, handle, c.streammode == 1 ? 1 : 0, name);
    return 0;
}

uint32_t SendOffsetPair(ZRVBASE& c, void* handle, double offset) {
    c.camoffset = offset;
    const auto o = static_cast<uint16_t>(usb3shared::Truncate(offset));
    c.LowLevelA8(handle, o, o, 0, 0, 0, 0);
    return 0;
}

uint32_t SendStoredOffset(ZRVBASE& c, void* handle, double offset) {
    c.camoffset = offset;
    c.LowLevelA8(handle, static_cast<uint16_t>(usb3shared::Truncate(offset)), 0, 0, 0, 0, 0);
    return 0;
}

uint32_t SendDDRSwitch(ZRVBASE& c, void* handle, double on) {
    if (DDRStaysOn(c, on == 1.0, "cooled")) return 0;
    c.LowLevelA9(handle, on == 1.0 ? 1 : 0, 0);
    return 0;
}

uint32_t SendLiveSpeed(ZRVBASE& c, void* handle, uint32_t speed) {
    c.camspeed = speed;
    if (c.streammode == 1) c.LowLevelA1(handle, static_cast<uint8_t>(speed));
    return 0;
}

void RestartOnNewGeometry(ZRVBASE& c, void* handle, int32_t* lastx, int32_t* lasty, int32_t* lastbits,
                          bool twelveBitLive) {
    if (c.streammode != 1) return;
    const auto x = static_cast<int32_t>(c.chipoutputsizex), y = static_cast<int32_t>(c.chipoutputsizey);
    const auto bits = static_cast<int32_t>(c.chipoutputbits);
    if (x == *lastx && y == *lasty && bits == *lastbits && c.isasylive == 1) return;
    *lastx = x;
    *lasty = y;
    *lastbits = bits;
    if (twelveBitLive) c.chipoutputbits = c.cambits == 8 ? 8 : 12;
    const int32_t depth = twelveBitLive ? (c.cambits == 8 ? 8 : 16) : (bits + 7) & ~7;
    const uint64_t bytes = uint64_t(uint32_t(x)) * uint32_t(y) * uint32_t(depth) / 8;
    ZLOG("ZORVEX|cooled|UpdateParameters|reader restarted at %d x %d x %d", x, y, depth);
    // The transport stops a running reader, sets it up anew and starts it.
    InitAsyQCamLive(handle, x, y, depth, bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1);
    BeginAsyQCamLive(handle);
    c.isasylive = 1;
}

uint32_t SetWholeOutputWindow(ZRVBASE& c, void* handle, const char* name, uint32_t outWidth, uint32_t outHeight,
                              uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, bool partial) {
    const bool unbinnedOutside =
        uint64_t(xsize) * c.camxbin > c.ccdimagew || uint64_t(ysize) * c.camybin > c.ccdimageh;
    if (uint64_t(x) + xsize > c.ccdimagew || uint64_t(y) + ysize > c.ccdimageh || (partial && unbinnedOutside)) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > %d || y + ysize > %d", name, c.ccdimagew, c.ccdimageh);
        return ZORVEX_ERROR;
    }
    // The same window at other bins is another region.
    if (x == c.lastx && y == c.lasty && xsize == c.lastxsize && ysize == c.lastysize && c.cambits == c.lastcambits &&
        c.camxbin == c.lastcamxbin && c.camybin == c.lastcamybin) {
        ZLOG("ZORVEX|%s|SetChipResolution|the resolution seems like the last time", name);
        return 0;
    }
    c.camx = xsize;
    c.camy = ysize;
    c.unbinningx = x * c.camxbin;  // the region's origin, kept through a mode switch
    c.unbinningy = y * c.camybin;
    c.lastx = x;
    c.lasty = y;
    c.lastxsize = xsize;
    c.lastysize = ysize;
    c.lastcambits = c.cambits;
    c.lastcamxbin = c.camxbin;
    c.lastcamybin = c.camybin;
    c.roixsize = xsize * c.camxbin;
    c.roiysize = ysize * c.camybin;
    c.overScanStartX = c.overScanStartY = c.overScanSizeX = c.overScanSizeY = 0;
    c.psize = static_cast<uint32_t>(uint64_t(c.cambits) * c.chipoutputsizey * c.chipoutputsizex / 8);
    c.totalp = c.readp = 1;
    c.onlyStartX = x;
    c.onlyStartY = y;
    c.onlySizeX = xsize;
    c.onlySizeY = ysize;
    c.isresolutionupdate = 1;
    ZLOG("ZORVEX|%s|SetChipResolution|the real resolution is %dx%d", name, xsize, ysize);
    c.roixstart = x * c.camxbin;
    c.roiystart = y * c.camybin;
    c.chipoutputx = c.chipoutputy = 0;
    c.chipoutputsizex = outWidth;
    c.chipoutputsizey = partial ? c.roiysize : outHeight;
    if (partial) {
        c.roiystart = 0;
        c.LowLevelA2(handle, 0, 0, 0, static_cast<uint16_t>(c.roiysize), static_cast<uint16_t>(y * c.camybin));
    }
    if (uint64_t(c.roixstart) + c.roixsize > outWidth) {
        ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", name, c.roixstart,
             c.roixsize, outWidth);
        c.roixstart = 0;
        c.roixsize = outWidth;
    }
    if (uint64_t(c.roiystart) + c.roiysize > c.chipoutputsizey) {
        ZLOG("ZORVEX|%s|SetChipResolution|roiystart %d + roiysize %d > chipoutputsizey %d", name, c.roiystart,
             c.roiysize, c.chipoutputsizey);
        c.roiystart = 0;
        c.roiysize = c.chipoutputsizey;
    }
    return 0;
}

Window OnSingleImage(const ZRVG3COOLBASE& c, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint32_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
    return {x + c.image.x / bx, y + c.image.y / by, xsize, ysize};
}

void TakeInitImage(ZRVG3COOLBASE& c, const Window& live, uint32_t w, uint32_t h) {
    const bool onLive = c.streammode == 1;
    c.image = onLive ? ZRVG3COOLBASE::Image{live.x, live.y, true} : ZRVG3COOLBASE::Image{};
    c.ccdimagew = onLive ? live.xsize : w;
    c.ccdimageh = onLive ? live.ysize : h;
    c.ccdchipw = c.ccdimagew * c.ccdpixelw / MICRONS_PER_MM;
    c.ccdchiph = c.ccdimageh * c.ccdpixelh / MICRONS_PER_MM;
}

void TakeEffectiveArea(ZRVG3COOLBASE& c, const Window& area) {
    Window shown = area;
    if (c.image.live) {
        // Counted from the live image's corner, as regions are, and cut to it.
        const uint64_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
        const uint64_t ox = c.image.x / bx, oy = c.image.y / by;
        const uint64_t left = std::max<uint64_t>(area.x, ox), top = std::max<uint64_t>(area.y, oy);
        const uint64_t right = std::min<uint64_t>(uint64_t(area.x) + area.xsize, ox + c.ccdimagew / bx);
        const uint64_t bottom = std::min<uint64_t>(uint64_t(area.y) + area.ysize, oy + c.ccdimageh / by);
        shown = right <= left || bottom <= top
                    ? Window{0, 0, 0, 0}
                    : Window{static_cast<uint32_t>(left - ox), static_cast<uint32_t>(top - oy),
                             static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
    }
    c.onlyStartX = shown.x;
    c.onlyStartY = shown.y;
    c.onlySizeX = shown.xsize;
    c.onlySizeY = shown.ysize;
}

bool WindowOnImage(const ZRVBASE& c, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return (uint64_t(x) + xsize) * c.camxbin <= c.ccdimagew && (uint64_t(y) + ysize) * c.camybin <= c.ccdimageh;
}

Window PartOnLiveImage(const ZRVBASE& c, const Window& live, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint64_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
    const uint64_t left = std::max<uint64_t>(x, (live.x + bx - 1) / bx);
    const uint64_t right = std::min<uint64_t>(uint64_t(x) + xsize, (uint64_t(live.x) + live.xsize) / bx);
    const uint64_t top = std::max<uint64_t>(y, (live.y + by - 1) / by);
    const uint64_t bottom = std::min<uint64_t>(uint64_t(y) + ysize, (uint64_t(live.y) + live.ysize) / by);
    if (right <= left || bottom <= top) return {};
    return {static_cast<uint32_t>(left * bx), static_cast<uint32_t>(top * by), static_cast<uint32_t>((right - left) * bx),
            static_cast<uint32_t>((bottom - top) * by)};
}

uint32_t SendGPSOn(ZRVG3BASE& c, void* handle, uint8_t on, const char* name) {
    ZLOG("ZORVEX|%s|SetGPSOn|SetGPSON", name);
    const uint8_t v = on == 1 ? 1 : 0;
    c.WriteTarvosFPGA(handle, REG_GPS, v);
    c.WriteTarvosFPGA(handle, REG_GPS_39, 1);
    c.WriteTarvosFPGA(handle, REG_GPS_56, v);
    c.WriteTarvosFPGA(handle, REG_RUN, v);
    c.gpson = v;
    return 0;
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
