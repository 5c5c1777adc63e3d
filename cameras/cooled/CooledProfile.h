// What tells the large cooled classes apart where they share a body: the
// class word of the log lines, the sensor output, the window programming,
// the GPS head the live path keeps and the exposure-time thread's variant.
#pragma once

#include <cstdint>

namespace cooled {

// The low-dark-current switch of long exposures (sensor register R := 4,
// FPGA 49 := 0) and its reverse.
struct ExposureThreadVariant {
    uint32_t firstWaitMs = 1000;
    uint16_t sensorRegister = 0;  // 0: the class sends no switch
    bool reverseAlways = true;    // else only after a switch
    bool startLogs = true;        // "begin" and "setup timer event"
};

struct CooledProfile {
    const char* name;            // class word of the log lines
    uint32_t outputWidth;        // fixed sensor output width
    uint32_t liveTopRow;         // roiystart in live mode
    uint32_t ystartOffset;       // YSTART = unbinned y + this
    bool ystartOdd;              // YSTART with bit 0 set
    bool clampToWholeWidth;      // a region past the right edge becomes the whole width
    uint32_t gpsHeadRows;        // the live GPS head is this many output rows (bytes = x * rows)
    bool beepAfterRead;          // 2000 Hz tone after the single-frame read
    ExposureThreadVariant thread;
    bool stopRunAfterSingle = true;  // FPGA 35 := 0 once a single frame is delivered
    bool liveImageSteps = false;     // live frames run the exposure/gain, focus and white-balance steps
    bool singleFrameHook = true;     // single frames get the re-alignment hook too (else live frames only)
};

// The window's first row as the camera takes it. Where it starts a window
// only at an odd row, image row y is camera row first + y, `first` the odd
// row of the image's top: an image row on an even camera row is read from
// the row above, and that row (`cut`) is left out of the frame.
struct StartRow {
    uint16_t ystart;
    uint32_t cut;
};
inline StartRow WindowStartRow(uint32_t y, uint32_t offset, bool odd) {
    if (!odd) return {static_cast<uint16_t>(y + offset), 0};
    const uint32_t cut = y & 1;
    return {static_cast<uint16_t>((offset | 1) + y - cut), cut};
}

}  // namespace cooled
