// The GPS time-stamp header a simulated GPS camera writes at the head of
// each frame (big-endian fields): sequence number, temperature, width,
// height, latitude, longitude, the exposure start and end and the current
// time (flag, seconds, 24-bit microseconds), a pulse-per-second counter,
// then the marker 11 22 33 66, a 32-bit length and the receiver's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

struct GpsStamp {
    uint32_t sequence = 0;
    uint8_t temperature = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    double startMs = 0;  // platform clock
    double endMs = 0;
    double nowMs = 0;
};

class GpsHeader {
public:
    static constexpr int32_t kLatitude = 48117300;    // fixed position of the simulated receiver
    static constexpr int32_t kLongitude = 11516700;
    static constexpr uint32_t kEpochSeconds = 1700000000;  // platform time 0
    // A GPS unit beside the camera's frame counter numbers its stamps from
    // its own start: the stamp of frame n carries this + n.
    static constexpr uint32_t kUnitFirstSequence = 1000;
    static const char* const kText;

    // Writes the header for `stamp` into out, cut to `length` bytes.
    static void write(const GpsStamp& stamp, uint8_t* out, size_t length);
    // Seconds and microseconds of a platform time as the header carries them.
    static uint32_t seconds(double ms);
    static uint32_t microseconds(double ms);
};

}  // namespace sim
