// Geometry, exposure, readout and focus strip of the older CCD cameras.
#include <algorithm>
#include <cstring>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/ZRVOLDBASE.h"
#include "core/Log.h"
#include "sdk/ZORVEXIMGPROCESS.h"

namespace {

constexpr uint32_t FOCUS_TRIM_MS = 30;

bool fitsIn(uint64_t start, uint64_t size, uint64_t limit) { return start + size <= limit; }

}  // namespace

// ---- First set-up ----

uint32_t ZRVOLDBASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|%s|InitChipRegs|InitChipRegs", model_.name);
    uint32_t r = SetChipSpeed(handle, camspeed);
    if (r == 0) r = SetChipExposeTime(handle, camtime);
    if (r == 0) r = SetChipGain(handle, camgain);
    if (r == 0) r = SetChipOffset(handle, camoffset);
    if (r == 0 && model_.formA) r = SetChipResolution(handle, 0, 0, camx, camy);
    if (r == 0) r = SetChipBinMode(handle, camxbin, camybin);
    if (r != 0) return r;
    if (model_.initReadsTemperature) ReadTemperature(handle);
    return 0;
}

// ---- Bin mode and region ----

const oldccd::BinModeGeometry& ZRVOLDBASE::RowFor(uint32_t xbin, uint32_t ybin) const {
    const auto& rows = model_.rows;
    if (xbin == ybin && xbin >= 1 && xbin < rows.size()) return rows[xbin - 1];
    return rows.back();
}

// A row that gives no light-sensitive area has its whole image read as one.
void ZRVOLDBASE::StoreRowAreas(const oldccd::BinModeGeometry& row) {
    camx = row.camx;
    camy = row.camy;
    const bool given = row.effective.w != 0 && row.effective.h != 0;
    onlyStartX = given ? row.effective.x : 0;
    onlyStartY = given ? row.effective.y : 0;
    // A row whose area reaches past its image (ZRVK16S's 2 x 2 by a line)
    // reports the part on the image.
    onlySizeX = given ? std::min(row.effective.w, row.camx - std::min(row.effective.x, row.camx)) : row.camx;
    onlySizeY = given ? std::min(row.effective.h, row.camy - std::min(row.effective.y, row.camy)) : row.camy;
    overScanStartX = row.overscan.x;
    overScanStartY = row.overscan.y;
    overScanSizeX = row.overscan.w;
    overScanSizeY = row.overscan.h;
}

void ZRVOLDBASE::StoreRowBlock(const oldccd::BinModeGeometry& row) {
    ccdreg.HBIN = row.hbin;
    ccdreg.VBIN = row.vbin;
    ccdreg.LineSize = row.lineSize;
    ccdreg.VericalSize = row.verticalSize;
    ccdreg.SkipPixels = row.skipPixels;
    psize = row.psize;
}

// Rows stand for 1, 2, (3,) 4 in turn; a model with two rows has no 4x4.
uint32_t ZRVOLDBASE::FactorOf(const oldccd::BinModeGeometry& row) const {
    const auto& rows = model_.rows;
    const auto place = static_cast<uint32_t>(&row - rows.data()) + 1;
    return &row == &rows.back() && rows.size() > 2 ? 4 : place;
}

void ZRVOLDBASE::ApplyWholeRow(const oldccd::BinModeGeometry& row) {
    StoreRowBlock(row);
    camxbin = camybin = FactorOf(row);
    StoreRowAreas(row);
    roixstart = roiystart = 0;
    roixsize = camx;
    roiysize = camy;
}

// The row's whole frame, block and region together: a region set for
// another bin mode would not lie on this one's image, and the block then
// announces the frame the conversion expects.
uint32_t ZRVOLDBASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    ccdreg.FrameModeFlag = 1;
    ccdreg.Const30 = 30;
    ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = 0;
    ccdreg.Bytes25To29[1] = 0;
    ApplyWholeRow(RowFor(xbin, ybin));
    return 0;
}

void ZRVOLDBASE::RegionStart(uint32_t x, uint32_t y, uint32_t* startx, uint32_t* starty) const {
    const bool inside = model_.honoursIgnoreOverscan && ignoreoverscan != 0;
    *startx = x + (inside ? onlyStartX : 0);
    *starty = y + (inside ? onlyStartY : 0);
}

// The region is checked where it will be cut, so the frame getter never
// meets a region that does not fit.
uint32_t ZRVOLDBASE::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    uint32_t sx = 0, sy = 0;
    RegionStart(x, y, &sx, &sy);
    const bool shifted = sx != x || sy != y;
    if (xsize == 0 || ysize == 0 || !fitsIn(x, xsize, camx) || !fitsIn(y, ysize, camy) ||
        (shifted && (!fitsIn(uint64_t(x) + onlyStartX, xsize, camx) || !fitsIn(uint64_t(y) + onlyStartY, ysize, camy)))) {
        ZLOG("ZORVEX|%s|SetChipResolution|region %u %u %u %u refused", model_.name, x, y, xsize, ysize);
        return ccd::FAILED;
    }
    if (camxbin == 1 && camybin == 1) return InitBIN11Mode(x, y, xsize, ysize);
    if (camxbin == 2 && camybin == 2) return InitBIN22Mode(x, y, xsize, ysize);
    return InitBIN44Mode(x, y, xsize, ysize);
}

uint32_t ZRVOLDBASE::InitBIN(const oldccd::BinModeGeometry& row, uint32_t factor, uint32_t x, uint32_t y,
                             uint32_t xsize, uint32_t ysize) {
    StoreRowBlock(row);
    if (model_.regionReadsWholeSensor) ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = 0;
    camxbin = camybin = factor;
    StoreRowAreas(row);
    roixsize = xsize;
    roiysize = ysize;
    RegionStart(x, y, &roixstart, &roiystart);
    return 0;
}

uint32_t ZRVOLDBASE::InitBIN11Mode(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return InitBIN(RowFor(1, 1), 1, x, y, xsize, ysize);
}

uint32_t ZRVOLDBASE::InitBIN22Mode(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return InitBIN(RowFor(2, 2), 2, x, y, xsize, ysize);
}

uint32_t ZRVOLDBASE::InitBIN44Mode(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return InitBIN(RowFor(4, 4), 4, x, y, xsize, ysize);
}

// ---- Exposure ----

uint32_t ZRVOLDBASE::SendBlock(void* handle) {
    const CcdRegisterBlock block = ccdreg;
    sent_ = block;
    sentPsize_ = psize;
    return model_.sender == oldccd::BlockSender::Old ? sendRegisterZORVEXOld(handle, block, psize, &totalp, &patchnumber)
                                                     : sendRegisterZORVEXNew(handle, block, psize, &totalp, &patchnumber);
}

uint32_t ZRVOLDBASE::BeginSingleExposure(void* handle) {
    const std::lock_guard<std::mutex> lock(startOrCancel_);
    flagquit = 0;
    const uint32_t sent = SendBlock(handle);
    const uint32_t started = beginVideo(handle);
    switch (model_.exposureResult) {
        case oldccd::ExposureResult::Both: return sent | started;
        case oldccd::ExposureResult::StartOnly: return started;
        default: return 0;
    }
}

// ---- Readout ----

void ZRVOLDBASE::ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SwapSkipMove(data, width * height, skipPixels);
}

void ZRVOLDBASE::ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SwapSkipMove(data, width * height, skipPixels);
}

void ZRVOLDBASE::ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SwapSkipPairMeans(data, width, height, skipPixels);
}

uint64_t ZRVOLDBASE::SamplesRead() const {
    const uint64_t image = uint64_t(camx) * camy;
    if (camxbin != camybin) return CutRows();
    switch (camxbin) {
        case 1:
        case 2: return image;
        case 4: return 2 * image;
        default: return CutRows();
    }
}

void ZRVOLDBASE::ConvertFrame() {
    if (camxbin == 1 && camybin == 1) ConvertDataBIN11(rawarray, camx, camy, ccdreg.SkipPixels);
    else if (camxbin == 2 && camybin == 2) ConvertDataBIN22(rawarray, camx, camy, ccdreg.SkipPixels);
    else if (camxbin == 4 && camybin == 4) ConvertDataBIN44(rawarray, camx, camy, ccdreg.SkipPixels);
}

bool ZRVOLDBASE::SameFrameAsSent() const {
    const CcdRegisterBlock& b = ccdreg;
    return sentPsize_ != 0 && sentPsize_ == psize && sent_.HBIN == b.HBIN && sent_.VBIN == b.VBIN &&
           sent_.LineSize == b.LineSize && sent_.VericalSize == b.VericalSize && sent_.SKIP_TOP == b.SKIP_TOP &&
           sent_.SKIP_BOTTOM == b.SKIP_BOTTOM && sent_.SkipPixels == b.SkipPixels;
}

// A frame whose packets or converted image would not fit the buffers, a
// frame of another mode than the one set, or a region the frame does not
// hold, is refused rather than delivered. Once
// the read started, a failure spends the exposure's one frame: the camera
// sends no other, so the caller's read loop is told to quit.
uint32_t ZRVOLDBASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                    uint32_t* channels, uint8_t* data) {
    if (width == nullptr || height == nullptr || bpp == nullptr || channels == nullptr || data == nullptr ||
        rawarray == nullptr || roiarray == nullptr) {
        return ccd::FAILED;
    }
    *width = roixsize;
    *height = roiysize;
    *channels = camchannels;
    const uint64_t memory = GetChipMemoryLength();
    const uint64_t frame = uint64_t(camx) * camy * chipoutputbits / 8;
    const uint64_t transfer = uint64_t(totalp) * psize;
    const uint64_t needed = (uint64_t(ccdreg.SkipPixels) + SamplesRead()) * 2;
    if (!SameFrameAsSent() || transfer > memory || frame > memory || roixsize == 0 || roiysize == 0 ||
        needed > transfer) {
        ZLOG("ZORVEX|%s|GetSingleFrame|%u packets of %u bytes do not hold the %u x %u frame asked for", model_.name,
             totalp.load(), psize, camx, camy);
        flagquit = 1;
        return ccd::FAILED;
    }
    readp = 0;
    std::memset(rawarray, 0, static_cast<size_t>(frame));
    if (model_.raisesReadoutFlags) isreadingframe = isreadingout = 1;
    const uint32_t r = readUSB2B(handle, rawarray, psize, totalp, &readp, 0, &flagquit);
    if (model_.raisesReadoutFlags) isreadingframe = isreadingout = 0;
    if (r != 0) {
        flagquit = 1;
        return r;
    }
    ConvertFrame();
    // A cancel with the readout drops the frame, also one read in full.
    if (flagquit != 0) return ccd::FAILED;
    if (ZORVEXImageROI(rawarray, camx, camy, chipoutputbits, roiarray, roixstart, roiystart, roixsize, roiysize) != 0) {
        ZLOG("ZORVEX|%s|GetSingleFrame|region %u %u %u %u not on the %u x %u frame", model_.name, roixstart, roiystart,
             roixsize, roiysize, camx, camy);
        flagquit = 1;
        return ccd::FAILED;
    }
    std::memcpy(data, roiarray, size_t(roixsize) * roiysize * chipoutputbits / 8);
    if (cambits == 8) {
        ImgProcess_RAW16_TO_RAW8(this, data, roixsize, roiysize);
        *bpp = 8;
    } else {
        *bpp = 16;
    }
    return 0;
}

// ---- Live video: the family has none ----

uint32_t ZRVOLDBASE::BeginLiveExposure(void*) { return ccd::FAILED; }

uint32_t ZRVOLDBASE::StopLiveExposure(void* handle) {
    return model_.refusesLiveStop ? ccd::FAILED : ZRVBASE::StopLiveExposure(handle);
}

// Nothing is written, so nothing is answered as a frame.
uint32_t ZRVOLDBASE::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) { return ccd::FAILED; }

// ---- Focus strip ----

uint32_t ZRVOLDBASE::SetFocusSetting(void* handle, uint32_t, uint32_t y) {
    const oldccd::FocusStrip& f = model_.focus;
    if (f.lines == 0) return ZRVBASE::SetFocusSetting(handle, 0, y);
    const int64_t top = int64_t(f.k) * y - f.c;
    if (top < f.lowLimit) {
        ccdreg.SKIP_TOP = 0;
        ccdreg.SKIP_BOTTOM = f.lowBottom;
    } else if (top > f.topLimit) {
        ccdreg.SKIP_TOP = f.highTop;
        ccdreg.SKIP_BOTTOM = 0;
    } else {
        ccdreg.SKIP_TOP = static_cast<uint16_t>(top);
        ccdreg.SKIP_BOTTOM = static_cast<uint16_t>(f.span - top);
    }
    ccdreg.HBIN = f.hbin;
    ccdreg.VBIN = f.vbin;
    camxbin = f.hbin;
    camybin = f.vbin;
    ccdreg.LineSize = f.lineSize;
    ccdreg.VericalSize = f.lines;
    camx = roixsize = onlySizeX = f.camx;
    camy = roiysize = onlySizeY = f.camy;
    roixstart = roiystart = onlyStartX = onlyStartY = 0;
    overScanStartX = f.overscan.x;
    overScanStartY = f.overscan.y;
    overScanSizeX = f.overscan.w;
    overScanSizeY = f.overscan.h;
    ccdreg.FrameModeFlag = 0;
    ccdreg.Speed = 1;
    ccdreg.Const30 = f.const30;
    ccdreg.Bytes25To29[1] = 0;
    ccdreg.SkipPixels = f.skipPixels;
    psize = f.psize;
    if (model_.focusTrimsExposure) {
        const bool shortExposure = ccdreg.Exptime <= FOCUS_TRIM_MS;
        ccdreg.Bytes25To29[1] = shortExposure ? 1 : 0;
        if (!shortExposure) ccdreg.Exptime -= FOCUS_TRIM_MS;
    }
    if (f.sendAtOnce) sendRegisterZORVEXOld(handle, ccdreg, psize, &totalp, &patchnumber);
    return 0;
}
