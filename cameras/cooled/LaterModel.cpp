#include "cameras/cooled/LaterModel.h"

#include <algorithm>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "core/Log.h"
#include "platform/win32.h"

namespace cooled {

const char* const LOW_HIGH_GAIN_MODES[2] = {"LOW GAIN MODE", "HIGH GAIN MODE"};

namespace {

constexpr DWORD MODE_SETTLE_MS = 200;

GainParts laterGain(LaterGain v, double x, int32_t mode) {
    const GainParts none{0, 8, 0, 0};
    switch (v) {
        case LaterGain::A:
            // Variant B but for the top step of read mode 1, which keeps P at 3.
            if (mode == 1 && x > 99) return {GAIN_ANALOG_FULL, x - 92, 3, 1};
            return laterGain(LaterGain::B, x, mode);
        case LaterGain::B: return mode >= 0 && mode <= 2 ? ZRVK42Gain(x, mode) : none;
        case LaterGain::C: return mode == 0 || mode == 1 ? TaloGain(x, mode) : none;
        case LaterGain::D: break;
    }
    if (mode != 0 && mode != 1) return none;
    GainParts g;
    g.analog = x <= 511 ? x : 511;
    g.digital = x <= 511 ? 64 : x - 447;
    g.q = static_cast<uint16_t>(mode);
    return g;
}

uint32_t roundRows(RowRounding r, uint32_t n) {
    switch (r) {
        case RowRounding::Eight: return (n + 7) & ~7u;
        case RowRounding::FourPlusTwo: return ((n + 1) & ~3u) + 2;
        case RowRounding::None: break;
    }
    return n;
}

}  // namespace

LaterModel GainDModel(const char* name, uint32_t width, uint32_t height, RowRounding rounding, uint32_t singleFloor) {
    return {{name, width, 0, 0, false, true, 11, true, {1000, 0, true, true}},
            LaterGain::D,
            10,
            LaterLimits2,
            LaterList2,
            {LOW_HIGH_GAIN_MODES, 2, width, height},
            false,
            false,
            false,
            false,
            false,
            false,
            {width, height, false, rounding, singleFloor, 0, false, 0, false, true, 0, 0}};
}

LaterModel MarginCutModel(const char* name, uint32_t width, uint32_t height, LaterGain gain, const ReadModes& modes,
                          uint32_t rowOffset, uint32_t areaHeightBase, bool quiet) {
    return {{name, width, 0, 0, true, false, 11, true, {1000, 494, true, !quiet}},
            gain,
            16,
            LaterLimits1Gain170,
            LaterList1,
            modes,
            true,
            true,
            false,
            true,
            false,
            quiet,
            {width, height, false, RowRounding::None, 400, 0, true, rowOffset, true, false, 60, areaHeightBase}};
}

GainBlock LaterGainBlock(LaterGain v, double gain, int32_t readmode, double red, double green, double blue) {
    const GainParts g = laterGain(v, gain, readmode);
    if (v != LaterGain::D) return ColourGainBlock(g, red, green, blue);
    const uint16_t d = GainWord(g.digital);
    return {GainWord(g.analog), d, 0, d, 0, d, 0, g.q};
}

uint32_t LaterSetGain(ZRVBASE& c, void* handle, const LaterModel& m, int32_t readmode, double gain) {
    c.camgain = gain;
    return SendGain(c, handle, LaterGainBlock(m.gain, gain, readmode, c.camred2green, c.camgreen, c.camblue2green));
}

uint32_t LaterSetOffset(ZRVBASE& c, void* handle, const LaterModel& m, double offset) {
    c.camoffset = offset;
    c.LowLevelA8(handle, GainWord(offset * m.offsetFactor), 0, 0, 0, 0, 0);
    return 0;
}

uint32_t LaterResetParameters(ZRVBASE& c, void* handle) {
    c.SetChipGain(handle, c.camgain);
    c.SetChipOffset(handle, c.camoffset);
    c.SetChipUSBTraffic(handle, c.usbtraffic);
    return SendDDR(c, handle, c.streammode != 0 ? c.camddr : 1.0);
}

uint32_t LaterInitChipRegs(ZRVG3COOLBASE& c, void* handle, const LaterModel& m, const Margins& g) {
    const char* name = m.profile.name;
    const LaterWindow& w = m.window;
    c.readframes = 0;
    if (!m.quiet) ZLOG("ZORVEX|%s|InitChipRegs|ccdimagew = %d ccdimageh = %d ", name, c.ccdimagew, c.ccdimageh);
    if (m.adjustSize) {
        // The image of the mode (after an init in live mode the one inside
        // the margins): regions are given in it until the next init,
        // whatever the stream mode meanwhile.
        TakeInitImage(c, LaterLiveImage(m, g), w.width - g.rightskip, w.height);
        LaterBinAreas(c, m, g);
        c.camx = c.ccdimagew;
        c.camy = c.ccdimageh;
        if (!m.quiet) {
            ZLOG(
                "ZORVEX|%s|InitChipRegs|Adjust Based on the streammode | ccdimagew "
                "= %d ccdimageh = %d ",
                name, c.ccdimagew, c.ccdimageh);
        }
    } else if (!m.keepsCamSize) {
        c.camx = c.ccdimagew;
        c.camy = c.ccdimageh;
    }
    c.camspeed = 0;
    if (c.streammode != 0) {
        c.cambits = c.chipoutputbits = 8;
        if (!m.quiet) ZLOG("ZORVEX|%s|InitChipRegs|Init to Single Frame Mode LowLevel A0 00", name);
        c.LowLevelA0(handle, 0, 0, 0, 0);
        Sleep(MODE_SETTLE_MS);
        c.skipframes = 1;
    } else {
        c.cambits = c.chipoutputbits = 16;
        if (!m.quiet) ZLOG("ZORVEX|%s|InitChipRegs|Init to Single Frame Mode LowLevel A0 01", name);
        c.LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(MODE_SETTLE_MS);
        if (m.presetExposure) c.SetChipExposeTime(handle, SINGLE_PRESET_US);
        Sleep(MODE_SETTLE_MS);
        c.skipframes = 0;
    }
    if (m.ddrOnInit) c.camddr = 1;
    FinishInit(c, handle);
    LaterResetParameters(c, handle);
    return 0;
}

uint32_t LaterSetResolution(ZRVG3COOLBASE& c, void* handle, const LaterModel& m, const Margins& g, uint32_t x,
                            uint32_t y, uint32_t xsize, uint32_t ysize) {
    const char* name = m.profile.name;
    const LaterWindow& w = m.window;
    if (!m.quiet) {
        ZLOG(
            "ZORVEX|%s|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d "
            "ysize=%d",
            name, x, y, xsize, ysize);
    }
    // The window in binned pixels lies on the binned image, or nothing changes.
    const bool live = c.streammode == 1;
    const bool inside = live && w.liveInsideMargins;
    const Window on = OnSingleImage(c, x, y, xsize, ysize);
    const Window part = inside ? PartOnLiveImage(c, LaterLiveImage(m, g), on.x, on.y, xsize, ysize) : Window{};
    if (!WindowOnImage(c, x, y, xsize, ysize) || (inside && part.xsize == 0 && c.isasylive == 1)) {
        if (!m.quiet)
            ZLOG(
                "ZORVEX|%s|SetChipResolution|x + xsize > ccdimagew || y + ysize > "
                "ccdimageh",
                name);
        return FAILED;
    }
    c.camx = xsize;
    c.camy = ysize;
    c.unbinningx = x * c.camxbin;
    c.unbinningy = y * c.camybin;
    c.unbinningxsize = xsize * c.camxbin;
    c.unbinningysize = ysize * c.camybin;
    c.chipoutputsizex = w.width;
    c.chipoutputx = c.chipoutputy = 0;
    // What the camera reads: the window, or live its part inside the margins
    // (at the same sensor pixels as a single frame of the window).
    const Window read = inside ? part : Window{c.unbinningx, c.unbinningy, c.unbinningxsize, c.unbinningysize};
    const uint32_t above = live && w.liveRowsWithoutBottom ? g.top : g.bottomskip + g.bottom + g.top;
    const StartRow start = WindowStartRow(read.y, w.ystartAdd, w.ystartOdd);
    uint32_t rows = roundRows(w.rounding, above + start.cut + read.ysize);
    if (!live) rows = std::max(rows, w.singleFloor);
    c.chipoutputsizey = rows;
    c.roiystart = g.top + start.cut;
    c.roiysize = read.ysize;
    c.roixsize = read.xsize;
    // Single frames of the overscan-free image, or of the image inside the
    // margins an init in live mode left, count from its corner.
    const bool cutLeft = !live && (c.ignoreoverscan == 1 || c.image.x != 0 || c.image.y != 0);
    c.roixstart = read.x + (cutLeft ? g.left : 0);
    uint16_t ystart = start.ystart;
    if (cutLeft) ystart = static_cast<uint16_t>(ystart + w.rowOffset);
    if (read.ysize > 0) c.LowLevelA2(handle, 0, 0, 0, static_cast<uint16_t>(rows), ystart);
    c.psize = static_cast<uint32_t>(uint64_t(c.chipoutputsizex) * c.cambits * rows / 8);
    c.totalp = 1;
    c.readp = 1;
    if (!m.quiet) {
        ZLOG(
            "ZORVEX|%s|SetChipResolution|LowLevelA2 Y,YSTART, YSTART in regsiter "
            "%d %d %d",
            name, rows, c.unbinningy, ystart);
        ZLOG(
            "ZORVEX|%s|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d "
            "roiysize=%d",
            name, c.roixstart, c.roiystart, c.roixsize, c.roiysize);
    }
    if (uint64_t(c.roixstart) + c.roixsize > c.chipoutputsizex) {
        if (!m.quiet) {
            ZLOG(
                "ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > "
                "chipoutputsizex %d",
                name, c.roixstart, c.roixsize, c.chipoutputsizex);
        }
        // The unbinned width never exceeds the output, so this cannot wrap.
        c.roixstart = w.clampToWholeWidth ? 0 : c.chipoutputsizex - c.roixsize;
        if (w.clampToWholeWidth) c.roixsize = c.chipoutputsizex;
    }
    return 0;
}

Window LaterLiveImage(const LaterModel& m, const Margins& g) {
    const LaterWindow& w = m.window;
    return {g.left, w.rowOffset, w.width - g.rightskip - g.right - g.left,
            w.height - g.bottomskip - g.bottom - g.top};
}

void LaterBinAreas(ZRVG3COOLBASE& c, const LaterModel& m, const Margins& g) {
    const LaterWindow& w = m.window;
    const uint32_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
    const uint32_t base = w.areaHeightBase != 0 ? w.areaHeightBase : w.height - g.bottomskip - g.bottom;
    // The rows from the first effective one to the base, binned: the
    // binned area ends where the unbinned one does.
    const Window area{g.left / bx, w.areaTop / by, (w.width - g.rightskip - g.right - g.left) / bx,
                      (base - w.areaTop) / by};
    TakeEffectiveArea(c, area);
    c.overScanStartX = c.overScanStartY = 0;
    c.overScanSizeX = OVERSCAN_WIDTH / bx;
    c.overScanSizeY = area.ysize;
}

bool HasMargins(const LaterModel& m, const Margins& g) {
    return g.left != 0 || g.right != 0 || g.rightskip != 0 || g.top != 0 || g.bottom != 0 || g.bottomskip != 0 ||
           m.window.areaTop != 0;
}

bool RegionDelivered(const ZRVBASE& c, uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey) {
    if (c.roixsize == 0 || c.roiysize == 0) return false;
    const uint32_t bx = std::max<uint32_t>(c.camxbin, 1), by = std::max<uint32_t>(c.camybin, 1);
    x = c.roixstart / bx;
    y = c.unbinningy / by;
    sizex = c.roixsize / bx;
    sizey = c.roiysize / by;
    return true;
}

uint32_t LaterSetSpeed(ZRVBASE& c, void* handle, uint32_t speed) {
    c.camspeed = speed;
    c.LowLevelA1(handle, static_cast<uint8_t>(c.streammode == 1 ? speed : 0));
    return 0;
}

}  // namespace cooled
