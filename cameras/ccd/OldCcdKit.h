// The tables an older CCD model is made of: one geometry row per bin mode,
// the focus strip, and the forms its slots take. ZRVOLDBASE runs the common
// forms from these; a model with other readouts overrides only those slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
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

// A full-width strip of `lines` lines around line k * y of the sensor:
// SKIP_TOP = k * y - c and SKIP_BOTTOM = span - SKIP_TOP; (0, lowBottom)
// while SKIP_TOP is below lowLimit, (highTop, 0) once it passes topLimit.
struct FocusStrip {
    uint32_t k;
    int32_t c, lowLimit;
    uint16_t span, lowBottom, topLimit, highTop;
    uint8_t hbin, vbin;  // also the bin factors the frame getter sees
    uint16_t lineSize, lines;
    uint32_t camx, camy;  // the delivered strip
    uint16_t skipPixels;
    uint32_t psize;
    Area overscan;
    uint8_t const30;
    bool sendAtOnce;  // the block goes out now rather than with the next exposure
};

// What a model's constructor stores about its sensor and transport.
struct Sensor {
    uint32_t width, height;  // full size
    double pixel;            // um, square
    double chipw, chiph;     // mm
    uint8_t bulkIn;
    uint32_t speed;
    double integralTime;  // of the cooler's PID step
    bool colour;          // raw colour, Bayer code 3
};

enum class BlockSender { Old, New };

// What BeginSingleExposure answers.
enum class ExposureResult {
    Both,        // the block send and the start, or-ed
    StartOnly,   // the start's result
    AlwaysZero,
};

// The coolReadPauseMs of the models that pause.
constexpr uint32_t COOL_READ_PAUSE_MS = 50;

// A model states what differs from the common form these defaults give.
struct Model {
    const char* name = nullptr;         // in log lines
    std::vector<BinModeGeometry> rows;  // 1x1, 2x2, ..., the last serves every other request
    bool honoursIgnoreOverscan = false;
    bool regionReadsWholeSensor = false;  // a region sets SKIP_TOP and SKIP_BOTTOM to 0, ending a focus strip's
    BlockSender sender = BlockSender::Old;
    ExposureResult exposureResult = ExposureResult::Both;
    bool formA = false;  // InitChipRegs also sets the region
    bool initReadsTemperature = true;
    uint32_t coolReadPauseMs = 0;
    // The frame read raises isreadingout; the cooler calls then stay off the
    // pipes and answer what they hold.
    bool raisesReadoutFlags = false;
    bool pwmRefusesUnchanged = false;  // SetChipCoolPWM answers 0xFFFFFFFF for an unchanged drive
    bool autoKeepsLastPwm = false;     // automatic regulation keeps the drive it sent as the last one
    FocusStrip focus{};
    std::vector<uint32_t> controls;  // CONTROL_IDs the model offers
    uint32_t bayerAnswer = 0;        // of CAM_BAYERTYPE; 0: none
    bool wheelReported = false;      // IsCFWPlugged answers 0
    bool prefixedCfwOrder = false;   // orders go out as [0x5A, n], recorded once the camera took them
    bool focusTrimsExposure = false;  // the strip takes 30 ms off the block's exposure, or flags a short one
    // Gain, offset, exposure and speed go to the camera at once (the whole
    // block); a speed above 1 is passed over rather than refused.
    bool settingsSentAtOnce = false;
    bool trigger = false;
    bool refusesLiveStop = false;  // stopping live video answers 0xFFFFFFFF rather than the base camera's stop
    const char* exposureLog = nullptr;  // extra log line of SetChipExposeTime, or null
};

// A model of the common form with its name and geometry rows.
inline Model ModelOf(const char* name, std::vector<BinModeGeometry> rows) {
    Model m;
    m.name = name;
    m.rows = std::move(rows);
    return m;
}

// Sample `sample` of big-endian 16-bit data.
inline uint16_t BigEndianAt(const uint8_t* data, size_t sample) {
    return static_cast<uint16_t>(data[2 * sample] << 8 | data[2 * sample + 1]);
}

// The samples of a frame after the first `skip`: their bytes swapped (the
// camera sends big-endian) and moved to the start of the buffer.
void SwapSkipMove(uint8_t* data, uint32_t samples, uint32_t skip);
// 2 x width x height swapped samples after `skip` become width x height
// pixels, each the mean of a horizontal pair.
void SwapSkipPairMeans(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip);

}  // namespace oldccd

namespace oldccd {

// Room a readout that cannot run in place builds in: the camera's region
// buffer, which the region is cut into only after the conversion.
struct Scratch {
    uint8_t* bytes;
    size_t size;
};

// Two interlaced fields: after `skip`, the first height / 2 lines of `width`
// samples are the even lines, the next height / 2 the odd ones; then swapped.
void WeaveTwoFields(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip, const Scratch& scratch);
// 2 x width x height swapped samples after `skip` become width x height
// pixels, each the sum of a horizontal pair capped at 65535.
void SwapSkipPairSums(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip);

// A channel image cut from the intermediate frame of a four-channel camera.
struct ChannelCut {
    uint32_t x, y;
    bool mirrored;  // top to bottom
};

// How a four-channel camera's run of sample pairs becomes its image.
struct FourChannelLayout {
    uint32_t width;  // of the intermediate frame
    // The B samples one position on, on the even line (A on the odd line);
    // else A on the even line and B on the odd one.
    bool shifted;
    uint32_t channelWidth, channelHeight;  // of the 1x1 cuts
    ChannelCut full[4];                    // even/even, even/odd, odd/even, odd/odd
    uint32_t binnedHeight2, binnedHeight4;  // of the 2x2 and 4x4 cuts
    ChannelCut left2, right2, left4, right4;
};

// Lines of the intermediate frame the channel cuts of bin factor 1, 2 or 4
// (any other: 4) reach down to.
uint32_t LinesCut(const FourChannelLayout& layout, uint32_t factor);
// The runs of `pairs` sample pairs after `skip` (big-endian), two lines of
// `pairs` samples each, into `out` (zeroed first: the shifted weave leaves
// the first position of each even line unwritten).
void WeavePairs(const uint8_t* data, uint32_t skip, uint32_t pairs, uint32_t groups, bool shifted, uint16_t* out);
// The 1x1 image: the four channels interleaved pixel by pixel.
void FourChannelFull(uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip,
                     const Scratch& scratch);
// 2x2 (the two channel images added) or 4x4 (also column pairs added).
void FourChannelBinned(uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip, bool pairs,
                       const Scratch& scratch);
// The focus strip: the weave at half the width, straight into the image.
void FourChannelStrip(uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip,
                      const Scratch& scratch);

}  // namespace oldccd

namespace oldccd {

// Lines of 2 x width samples in groups of four (g0, g1, g2, g3), after
// `skip`: each group's g2, g3 go to the even output line at 2k, 2k + 1, its
// g0, g1 to the odd one at 2k - 1, 2k (group 0's g0 ends the even line).
void SplitGroupsOfFour(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip, const Scratch& scratch);
// width x height pixels, each the capped sum of `n` consecutive swapped samples after `skip`.
void SwapSkipSums(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip, uint32_t n);

}  // namespace oldccd
