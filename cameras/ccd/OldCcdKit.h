// The tables an older CCD model is made of: one geometry row per bin mode,
// the focus strip, and the forms its slots take. ZRVOLDBASE runs the common
// forms from these; a model with other readouts overrides only those slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zorvex.h"

namespace oldccd {

struct Area {
    uint32_t x, y, w, h;
};

// What the camera reads out in one bin mode and what the host makes of it.
struct BinModeGeometry {
    uint8_t hbin, vbin;  // sent to the camera
    uint16_t lineSize, verticalSize;
    uint16_t skipPixels;  // samples the camera sends ahead of the image
    uint32_t psize;       // bytes per bulk packet
    uint32_t camx, camy;  // the converted frame
    Area effective, overscan;
};

// A full-width strip of `height` lines around line k * y of the sensor.
struct FocusStrip {
    uint32_t k;
    int32_t c;          // SKIP_TOP = k * y - c
    uint16_t maxSkip;   // the sensor's lines outside the strip
    uint16_t lineSize;  // also the strip's width
    uint16_t height;
    uint16_t skipPixels;
    uint32_t psize;
    Area overscan;
    uint8_t const30;
    bool sendAtOnce;  // the block goes out now rather than with the next exposure
};

enum class BlockSender { Old, New };

// What BeginSingleExposure answers.
enum class ExposureResult {
    Both,        // the block send and the start, or-ed
    StartOnly,   // the start's result
    AlwaysZero,
};

struct Model {
    const char* name;  // in log lines
    std::vector<BinModeGeometry> rows;  // 1x1, 2x2, ..., the last serves every other request
    bool honoursIgnoreOverscan;
    BlockSender sender;
    ExposureResult exposureResult;
    bool formA;  // InitChipRegs also sets the region
    uint32_t coolReadPauseMs;
    bool coolerHoldsWhileReadingOut;  // the cooler calls stay off the pipes during a frame read
    FocusStrip focus;
    std::vector<uint32_t> controls;  // CONTROL_IDs the model offers
    bool wheelReported;              // IsCFWPlugged answers 0
    bool trigger;
    const char* exposureLog;         // extra log line of SetChipExposeTime, or null
};

// The samples of a frame after the first `skip`: their bytes swapped (the
// camera sends big-endian) and moved to the start of the buffer.
void SwapSkipMove(uint8_t* data, uint32_t samples, uint32_t skip);
// 2 x width x height swapped samples after `skip` become width x height
// pixels, each the mean of a horizontal pair.
void SwapSkipPairMeans(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip);

}  // namespace oldccd
