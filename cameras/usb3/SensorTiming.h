// The exposure arithmetic the sensor-timed bases share. The sensor exposes
// (VMAX - SHS) lines of HMAX clocks: an exposure that fits the frame moves
// the shutter line, a longer one stretches the frame, and beyond the 20-bit
// frame counter the line is stretched instead.
#pragma once

#include <cstdint>

namespace sensortiming {

// Frame length in lines (20-bit counter) and lines of the stretched long frame.
constexpr int32_t VMAX_MAX = 0xFFFFF;
constexpr double LONG_LINES = 1048575.0;
// The longest line a 16-bit HMAX holds.
constexpr int32_t HMAX_MAX = 0xFFFF;

// The longest exposure a stretched line reaches: `lines` lines of HMAX_MAX
// clocks of `clockUs`. The range of a sensor that stretches its line ends
// there; a longer exposure would be cut to it.
constexpr double LongestStretchedExposureUs(double clockUs, double lines = LONG_LINES) {
    return HMAX_MAX * lines * clockUs;
}

struct Frame {
    int32_t vmax;
    int32_t shs;
    bool stretched;  // the exposure did not fit the frame
};

// An exposure of `lines` lines in a frame of `vmaxRef` lines. The shutter
// line is vmaxRef - lines - `shsLess`; when that lies outside 0..shsMax the
// frame stretches to the exposure (never below vmaxRef, the shutter line
// then at vmaxRef - lines, at least 0).
Frame FitExposure(double lines, int32_t vmaxRef, int32_t shsMax, int32_t shsLess = 0);

struct Line {
    int32_t hmax;
    int32_t shs;
};

// The line that makes 0xFFFFF lines last `microseconds` at `clockUs` per
// clock, with the shutter at 0; a line below `shortest` is raised to it and
// the shutter line takes up the rest (at least 0). Not capped.
Line StretchLine(double microseconds, double clockUs, int32_t shortest);

// Line lengths before the traffic term, by link speed and sample depth.
struct LineBases {
    uint32_t superspeed8, superspeed16, slower8, slower16;
};
uint32_t LineBase(const LineBases& bases, bool superspeed, uint32_t bits);

// Up to a multiple of `unit`.
inline uint32_t RoundUp(uint32_t v, uint32_t unit) { return (v + unit - 1) / unit * unit; }

// A live readout window along one axis around a region of `size` pixels
// from `origin`: the sensor starts windows on multiples of `step`, so the
// window starts at the origin rounded down and the region lies `offset`
// pixels into it. The window ends at the region's end rounded up, which
// stays on an image whose size is a multiple of `step`.
struct Span {
    uint32_t start, size, offset;
};
inline Span LiveSpan(uint32_t origin, uint32_t size, uint32_t step) {
    const uint32_t start = origin / step * step;
    return {start, RoundUp(origin - start + size, step), origin - start};
}

}  // namespace sensortiming
