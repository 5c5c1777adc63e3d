// Construction, settings, availability, bin modes, regions, focus window
// and the defect-column list.
#include "cameras/ccd/ZRVABASE.h"

#include "cameras/ccd/CcdRequests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cameras/OlderCcdBodies.h"
#include "cameras/ccd/CcdAnswers.h"
#include "core/Log.h"

namespace {

constexpr uint32_t PATCH = 0x80000;
constexpr uint32_t EXTRA_LINES = 24;  // read above the region; the first 24 / ybin are dropped
constexpr uint16_t MEMORY_OFFSETS[] = {64, 128, 192};
constexpr uint16_t MEMORY_CHUNK = 64;
constexpr uint32_t FOCUS_LINE = 5120, ZRVA_FOCUS_LINES = 200;

// A setting from a double, clamped to what its register byte holds.
uint8_t registerByte(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

}  // namespace

ZRVABASE::ZRVABASE(const CcdModel& m) : model(m) {
    ccdreg = CcdRegisterBlock{};
    ccdreg.FrameModeFlag = 1;
    ccdreg.Const30 = 30;
    ccdreg.Const36 = 100;
    ccdimagew = m.width;
    ccdimageh = m.height;
    camx = m.width;
    camy = m.height;
    ccdpixelw = ccdpixelh = m.pixel;
    ccdchipw = m.chipw;
    ccdchiph = m.chiph;
    IsColor = 0;
    cambits = 16;
    chipoutputbits = 16;
    camchannels = 1;
    camxbin = camybin = 1;
    camspeed = m.speed;
    camtime = 1000;
    camgain = 0;
    camoffset = 140;
    bulkinep = 0x82;
    intinlen = 64;
    psize = PATCH;
    flagquit = 1;
    isreadingout = 0;
    lastPWM = -100;
    lasttargetTEMP = -100;
    currentPWM = 25.5;
    roixsize = m.width;
    roiysize = m.height;
    chipoutputsizex = m.width;
    chipoutputsizey = m.height;
}

ZRVABASE::~ZRVABASE() {
    EndExposureThread();
    ZLOG("ZORVEX|%s|~ZRVABASE|~ZRVABASE", model.name);
}

// ---- Settings: stored, sent with the next exposure's register block ----

uint32_t ZRVABASE::SetChipGain(void*, double gain) {
    camgain = gain;
    ccdreg.Gain = registerByte(gain);
    ZLOG("ZORVEX|%s|SetChipGain|SetChipGain %f", model.name, gain);
    return 0;
}

uint32_t ZRVABASE::SetChipOffset(void*, double offset) {
    camoffset = offset;
    ccdreg.Offset = registerByte(offset);
    ZLOG("ZORVEX|%s|SetChipOffset|SetChipOffset %f", model.name, offset);
    return 0;
}

uint32_t ZRVABASE::SetChipSpeed(void*, uint32_t speed) {
    camspeed = speed;
    ccdreg.Speed = static_cast<uint8_t>(speed);
    ZLOG("ZORVEX|%s|SetChipSpeed|SetChipSpeed %d", model.name, speed);
    return 0;
}

// The register holds 24 bits of milliseconds.
uint32_t ZRVABASE::SetChipExposeTime(void*, double microseconds) {
    const double us = std::isfinite(microseconds) ? std::clamp(microseconds, 0.0, 3.6e9) : 0.0;
    camtime = us;
    ccdreg.Exptime = static_cast<uint32_t>(us / 1000) & 0xFFFFFFu;
    ZLOG("ZORVEX|%s|SetChipExposeTime|SetChipExposeTime %f", model.name, microseconds);
    return 0;
}

uint32_t ZRVABASE::SetChipBitsMode(void*, uint32_t bits) {
    cambits = bits == 8 ? 8 : 16;
    ZLOG("ZORVEX|%s|SetChipBitsMode|SetChipBitsMode %d", model.name, bits);
    return 0;
}

// 8 bits are offered with 16 (SetChipBitsMode delivers the high byte of
// each sample), and 3x3 with the other bins (the 2x2 read resized).
uint32_t ZRVABASE::IsChipHasFunction(uint32_t controlId) {
    switch (controlId) {
        case CONTROL_GAIN:
        case CONTROL_OFFSET:
        case CONTROL_EXPOSETIME:
        case CONTROL_SPEED:
        case CONTROL_BITSMODE:
        case CONTROL_COOLTEMP:
        case CONTROL_COOLPWM:
        case CONTROL_COOLPWMSET:
        case CONTROL_CFWORDER:
        case CONTROL_COOLER:
        case CAM_BIN1X1MODE:
        case CAM_BIN2X2MODE:
        case CAM_BIN3X3MODE:
        case CAM_BIN4X4MODE:
        case CAM_SHUTTER:
        case CAM_TRIGERFUNCTION:
        case CAM_BITS8:
        case CAM_BITS16:
        case CAM_IGNOREOVERSCANAREA:
        case CONTROL_CFWSLOTSNUM:
        case CAM_SINGLEFRAME:
            return 0;
        default:
            return ccd::FAILED;
    }
}

// The temperature, the drive and the wheel's slot count are readings: no
// range, as SetZORVEXParam sets none of them. The wheel takes its slots.
uint32_t ZRVABASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_GAIN:
            ccd::SetRange(min, max, step, 0, 63, 1);
            return 0;
        case CONTROL_OFFSET:
            ccd::SetRange(min, max, step, 0, 255, 1);
            return 0;
        case CONTROL_EXPOSETIME:
            ccd::SetRange(min, max, step, 1000, 3.6e9, 1000);
            return 0;
        case CONTROL_SPEED:
            ccd::SetRange(min, max, step, 0, 1, 1);
            return 0;
        case CONTROL_BITSMODE:
            ccd::SetRange(min, max, step, 8, 16, 8);
            return 0;
        case CONTROL_COOLTEMP:
        case CONTROL_COOLER:
            ccd::SetRange(min, max, step, -50, 50, 0.5);
            return 0;
        case CONTROL_COOLPWM:
        case CONTROL_COOLPWMSET:
            ccd::SetRange(min, max, step, 0, 255, 1);
            return 0;
        case CONTROL_CFWSLOTSNUM:
            ccd::SetRange(min, max, step, 0, 9, 1);
            return 0;
        case CONTROL_CFWORDER:
            olderccd::WheelOrderRange(model.cfwSlots, min, max, step);
            return 0;
        default:
            return ccd::FAILED;
    }
}

// ---- Initialisation ----

uint32_t ZRVABASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|%s|InitChipRegs|InitChipRegs", model.name);
    const uint64_t frame = (uint64_t(ccdimagew) * ccdimageh * 2 + PATCH - 1) / PATCH * PATCH;
    const uint64_t buffers = std::min<uint64_t>(frame, GetChipMemoryLength());
    if (rawarray != nullptr) std::memset(rawarray, 0, buffers);
    if (roiarray != nullptr) std::memset(roiarray, 0, buffers);
    ccdreg.FrameModeFlag = 1;
    ccdreg.Const30 = 30;
    uint32_t r = SetChipSpeed(handle, camspeed);
    if (r == 0) r = SetChipExposeTime(handle, camtime);
    if (r == 0) r = SetChipGain(handle, camgain);
    if (r == 0) r = SetChipOffset(handle, camoffset);
    if (r == 0) r = SetChipBinMode(handle, camxbin, camybin);
    if (r == 0) r = SetChipCoolPWM(handle, currentPWM);
    if (r != 0) return r;
    ReadDefectColumnList(handle);
    return 0;
}

void ZRVABASE::ReadDefectColumnList(void* handle) {
    uint8_t memory[sizeof MEMORY_OFFSETS / sizeof MEMORY_OFFSETS[0] * MEMORY_CHUNK] = {};
    for (size_t i = 0; i < sizeof MEMORY_OFFSETS / sizeof MEMORY_OFFSETS[0]; ++i) {
        vendRXD_Ex(handle, ccd::VREQ_READ_MEMORY, 0, MEMORY_OFFSETS[i], memory + i * MEMORY_CHUNK, MEMORY_CHUNK);
    }
    DefectColumnList = ccd::ParseDefectColumns(memory, sizeof memory, ccdimagew, ccdimageh);
    ZLOG("ZORVEX|%s|ReadDefectColumnList|%d defect columns", model.name, DefectColumnList.count);
}

// ---- Bin modes ----

// 3 x 3 is the 2 x 2 row resized: a change to or from it is a change of
// bin mode like any other, so the region and the delivered size follow it.
uint32_t ZRVABASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|%s|SetChipBinMode|SetChipBinMode %d %d", model.name, xbin, ybin);
    uint32_t x = xbin, y = ybin;
    bool threeByThree = xbin == 3 && ybin == 3;
    if (threeByThree) x = y = 2;
    if (threeByThree && model.no3x3) {
        // The strip region never sets the size a 3 x 3 resize needs.
        ZLOG("ZORVEX|%s|SetChipBinMode|3x3 runs as 2x2", model.name);
        threeByThree = false;
    }
    if (x == lastcamxbin && y == lastcamybin && threeByThree == isbin3x3 && forcebinupdate != 1) {
        if (!model.quietUnchanged) {
            ZLOG("ZORVEX|%s|SetChipBinMode|Binning mode seems not change.  lastcamxbin:%d wbin:%d", model.name,
                 lastcamxbin.load(), x);
        }
        return 0;
    }
    isbin3x3 = threeByThree;
    ccdreg.FrameModeFlag = 1;
    flagquit = 1;
    forcebinupdate = 0;
    if (x == 1 && y == 1) {
        ApplyBinRow(model.bin11, 1);
    } else if (x == 2 && y == 2) {
        ApplyBinRow(model.bin22, 2);
        if (model.has3x3Overscan && isbin3x3) {
            const CcdArea& o = model.overscan3x3;
            overScanStartX = o.x, overScanStartY = o.y, overScanSizeX = o.w, overScanSizeY = o.h;
        }
    } else {
        if (model.logOtherBin) ZLOG("ZORVEX|%s|SetChipBinMode|BIN=other", model.name);
        ApplyBinRow(model.bin44, 4);
    }
    if (isbin3x3) {
        // The whole 2 x 2 frame, delivered at two thirds of its size.
        wantedWidth = static_cast<int32_t>(roixsize * 2 / 3);
        wantedHeight = static_cast<int32_t>(roiysize * 2 / 3);
    }
    ReportSensorArea();
    lastcamxbin = x;
    lastcamybin = y;
    return 0;
}

void ZRVABASE::ApplyBinRow(const CcdBinRow& row, uint32_t bin) {
    ccdreg.HBIN = row.hbin;
    ccdreg.VBIN = row.vbin;
    ccdreg.LineSize = row.lineSize;
    ccdreg.VericalSize = row.lines;
    ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = ccdreg.SkipPixels = 0;
    camxbin = camybin = bin;
    camx = row.width;
    camy = row.lines;
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = row.width;
    chipoutputsizey = row.lines;
    binwidth = row.lineSize;
    binheight = row.lines;
    overScanStartX = row.overscan.x, overScanStartY = row.overscan.y;
    overScanSizeX = row.overscan.w, overScanSizeY = row.overscan.h;
    roixstart = roiystart = 0;
    roixsize = row.width;
    // Lines a mode reads past the binned image are not delivered: the frame
    // is the image GetZORVEXChipInfo reports.
    roiysize = std::min<uint32_t>(row.lines, ccdimageh / bin);
    // As far as it lies on that image (ZRVK38A's 4 x 4 row gives 780 lines
    // of its 774).
    const CcdArea& e = row.effective;
    const uint32_t ex = std::min(e.x, roixsize), ey = std::min(e.y, roiysize);
    sensorArea_ = {ex, ey, std::min(e.w, roixsize - ex), std::min(e.h, roiysize - ey)};
    psize = PATCH;
}

// The effective area is in pixels of the image delivered: the 3 x 3 image
// is the 2 x 2 one at two thirds, so the part of it that shows only the
// light-sensitive pixels.
void ZRVABASE::ReportSensorArea() {
    const CcdArea& a = sensorArea_;
    if (!isbin3x3) {
        onlyStartX = a.x, onlyStartY = a.y, onlySizeX = a.w, onlySizeY = a.h;
        return;
    }
    // From the first pixel at or after the area's start to the last before its end.
    const auto first = [](uint32_t v) { return static_cast<uint32_t>((2 * uint64_t(v) + 2) / 3); };
    const auto size = [&first](uint32_t v, uint32_t w) {
        const auto end = static_cast<uint32_t>(2 * (uint64_t(v) + w) / 3);
        return end > first(v) ? end - first(v) : 0;
    };
    onlyStartX = first(a.x), onlyStartY = first(a.y);
    onlySizeX = size(a.x, a.w), onlySizeY = size(a.y, a.h);
}

// ---- Regions ----

uint32_t ZRVABASE::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (model.region == CcdRegionRule::Strip) return StripResolution(x, y, xsize, ysize);
    return BaseResolution(x, y, xsize, ysize);
}

// The region is checked on the frame it is cut from (binned, after the
// 3 x 3 scaling), so the bottom skip never wraps.
uint32_t ZRVABASE::BaseResolution(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint32_t ybin = std::max<uint32_t>(camybin, 1), xbin = std::max<uint32_t>(camxbin, 1);
    if (uint64_t(x) + xsize > ccdimagew || uint64_t(y) + ysize > ccdimageh) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > widthmax || y + ysize > heightmax.  x=%d xsize=%d y=%d ysize=%d "
             "camx=%d camy=%d",
             model.name, x, xsize, y, ysize, camx, camy);
        return ccd::FAILED;
    }
    uint64_t x0 = x, y0 = y, w = xsize, hgt = ysize;
    if (isbin3x3) {
        x0 = x0 * 3 / 2, y0 = y0 * 3 / 2, w = w * 3 / 2, hgt = hgt * 3 / 2;
    }
    if (x0 + w > ccdimagew / xbin || y0 + hgt > ccdimageh / ybin || hgt + EXTRA_LINES > 0xFFFF) {
        ZLOG("ZORVEX|%s|SetChipResolution|region %llu, %llu, %llu x %llu outside the %d x %d frame", model.name,
             static_cast<unsigned long long>(x0), static_cast<unsigned long long>(y0),
             static_cast<unsigned long long>(w), static_cast<unsigned long long>(hgt), ccdimagew / xbin,
             ccdimageh / ybin);
        return ccd::FAILED;
    }
    if (isbin3x3) {
        wantedWidth = static_cast<int32_t>(xsize);
        wantedHeight = static_cast<int32_t>(ysize);
    }
    flagquit = 1;
    if (model.region == CcdRegionRule::BinnedSkips) {
        ccdreg.SKIP_TOP = static_cast<uint16_t>(y0);
        ccdreg.SKIP_BOTTOM = static_cast<uint16_t>(ccdimageh / ybin - hgt - y0);
        chipoutputbits = 16;
    } else {
        ccdreg.SKIP_TOP = static_cast<uint16_t>(ybin * y0);
        ccdreg.SKIP_BOTTOM = static_cast<uint16_t>(ccdimageh - ybin * (y0 + hgt));
    }
    camx = static_cast<uint32_t>(w);
    camy = static_cast<uint32_t>(hgt);
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = ccdimagew / xbin;
    roixsize = static_cast<uint32_t>(w);
    roiysize = static_cast<uint32_t>(hgt);
    const uint32_t shiftY = ignoreoverscan == 0 ? 0 : sensorArea_.y;
    roixstart = static_cast<uint32_t>(x0) + (ignoreoverscan == 0 ? 0 : sensorArea_.x);
    roiystart = shiftY + EXTRA_LINES / ybin;
    chipoutputsizey = std::min<uint32_t>(shiftY + static_cast<uint32_t>(hgt) + EXTRA_LINES, 0xFFFF);
    ccdreg.VericalSize = static_cast<uint16_t>(chipoutputsizey);
    ClampRegionToOutput();
    return 0;
}

void ZRVABASE::ClampRegionToOutput() {
    if (uint64_t(roixstart) + roixsize > chipoutputsizex) {
        ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", model.name, roixstart,
             roixsize, chipoutputsizex);
        roixstart = 0;
        roixsize = chipoutputsizex;
    }
    if (uint64_t(roiystart) + roiysize > chipoutputsizey) {
        ZLOG("ZORVEX|%s|SetChipResolution|roiystart %d + roiysize %d > chipoutputsizey %d", model.name, roiystart,
             roiysize, chipoutputsizey);
        roiystart = 0;
        roiysize = chipoutputsizey;
    }
}

// A strip of the bin row's lines, read without extra lines. Its lines count
// from the image's top, as its columns do (CAM_IGNOREOVERSCANAREA moves both
// to the area without the overscan where the region fits there), so the
// region holds the sensor lines it names.
uint32_t ZRVABASE::StripResolution(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint32_t width = std::min<uint32_t>(static_cast<uint32_t>(binwidth), chipoutputsizex);
    const uint32_t height = static_cast<uint32_t>(binheight);
    if (uint64_t(x) + xsize > width || uint64_t(y) + ysize > height) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > camx || y + ysize > camy x=%d xsize=%d y=%d ysize=%d camx=%d "
             "camy=%d",
             model.name, x, xsize, y, ysize, camx, camy);
        return ccd::FAILED;
    }
    if (x == 0 && xsize == ccdimagew && ysize == ZRVA_FOCUS_LINES && camxbin == 1 && camybin == 1) forcebinupdate = 1;
    flagquit = 1;
    uint32_t x0 = x, top = y;
    if (ignoreoverscan != 0 && uint64_t(x) + sensorArea_.x + xsize <= width) x0 = x + sensorArea_.x;
    if (ignoreoverscan != 0 && uint64_t(y) + sensorArea_.y + ysize <= height) top = y + sensorArea_.y;
    ccdreg.VericalSize = static_cast<uint16_t>(ysize);
    chipoutputsizey = camy = ysize;
    ccdreg.SKIP_TOP = static_cast<uint16_t>(top * camxbin);
    ccdreg.SKIP_BOTTOM = static_cast<uint16_t>(height - ysize - top);
    ZLOG("ZORVEX|%s|SetChipResolution|SetChipResolution Chip Output Resolution x=%d y=%d xsize=%d ysize=%d",
         model.name, x0, top, xsize, ysize);
    camx = xsize;
    roixstart = x0;
    roiystart = 0;
    roixsize = xsize;
    roiysize = ysize;
    return 0;
}

// ---- Focus window ----

// A 200-line strip of 5120-sample lines around row 4y, read with whole
// 512 KiB patches so that the frame reaches the reader and is cut in bounds.
uint32_t ZRVABASE::SetFocusSetting(void* handle, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|%s|SetFocusSetting|SetFocusSetting %d %d", model.name, x, y);
    if (!model.focusWindow) return 0;
    const uint64_t four = uint64_t(y) * 4;
    uint16_t top = 0, bottom = 3132;
    if (four > 3032) {
        top = 3132, bottom = 0;
    } else if (four >= 100) {
        top = static_cast<uint16_t>(four - 100);
        bottom = static_cast<uint16_t>((758 - y) * 4);
    }
    ccdreg.SKIP_TOP = top;
    ccdreg.SKIP_BOTTOM = bottom;
    ccdreg.HBIN = ccdreg.VBIN = 1;
    camxbin = camybin = 1;
    camx = FOCUS_LINE;
    ccdreg.LineSize = FOCUS_LINE;
    camy = ZRVA_FOCUS_LINES;
    ccdreg.VericalSize = ZRVA_FOCUS_LINES;
    ccdreg.FrameModeFlag = 0;
    ccdreg.Speed = 1;
    ccdreg.Const30 = 25;
    ccdreg.SkipPixels = 0;
    ccdreg.Bytes25To29[0] = 0;
    sensorArea_ = {0, 0, FOCUS_LINE, ZRVA_FOCUS_LINES};
    onlyStartX = onlyStartY = 0;
    onlySizeX = FOCUS_LINE;
    onlySizeY = ZRVA_FOCUS_LINES;
    overScanStartX = 4984, overScanStartY = 8, overScanSizeX = 80, overScanSizeY = 80;
    psize = PATCH;
    flagquit = 1;
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = FOCUS_LINE;
    chipoutputsizey = ZRVA_FOCUS_LINES;
    roixstart = roiystart = 0;
    roixsize = FOCUS_LINE;
    roiysize = ZRVA_FOCUS_LINES;
    lastcamxbin = lastcamybin = 0;  // the next bin mode applies its row again
    sendRegisterZORVEXOld(handle, ccdreg, psize, &totalp, &patchnumber);
    return 0;
}
