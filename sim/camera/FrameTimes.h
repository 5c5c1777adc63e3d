// The record of the frames a simulated camera sends: which frame (the number
// its pixels carry, bus/PixelCode.h) began its exposure when, how long the
// frame lasted and how much of it the sensor exposed, on the platform clock. A test in the same
// process reads it (frameTime); with ZORVEX_SIM_FRAME_TIMES=PATH each frame
// also appends "N MS" to PATH for an outside test, MS the wall-clock start in
// milliseconds since the epoch (the platform clock's start mapped back to
// real time, so that a sped-up clock compares with the host's own clock).
// A frame is recorded before it leaves the camera, so a program that has
// read it finds its record.
#pragma once

#include <cstdint>

namespace sim {

struct FrameTime {
    uint32_t frame = 0;
    double startMs = 0;   // platform clock
    double lengthMs = 0;  // platform milliseconds
    // The part of it the sensor exposed: the shutter's lines of a camera
    // that models its sensor's shutter line, else the whole length.
    double exposedMs = 0;
};

// Records that frame `n` began its exposure at `startMs` of the platform
// clock and lasted `lengthMs`, of which the sensor exposed `exposedMs`
// (negative: all of it).
void noteExposure(uint32_t n, double startMs, double lengthMs, double exposedMs = -1);

// The newest record of frame `n` (a camera whose counter restarts numbers
// its frames again): false when none of the last 65536 frames is `n`.
bool frameTime(uint32_t n, FrameTime* out);

// Drops every record: the next camera plugged numbers its frames from 0
// again, and a frame an earlier one sent is none of its own.
void forgetExposures();

}  // namespace sim
