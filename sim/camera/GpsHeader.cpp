#include "sim/camera/GpsHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace sim {
namespace {

constexpr uint8_t kMarker[4] = {0x11, 0x22, 0x33, 0x66};
constexpr uint8_t kStampFlag = 1;

void be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void stamp(std::vector<uint8_t>& out, double ms) {
    out.push_back(kStampFlag);
    be(out, GpsHeader::seconds(ms), 4);
    be(out, GpsHeader::microseconds(ms), 3);
}

}  // namespace

const char* const GpsHeader::kText = "$GPGGA,120000.00,4807.0380,N,01131.0020,E,1,08,0.9,545.4,M,46.9,M,,*47";

uint32_t GpsHeader::seconds(double ms) { return kEpochSeconds + static_cast<uint32_t>(std::floor(ms / 1000)); }

uint32_t GpsHeader::microseconds(double ms) {
    return static_cast<uint32_t>(std::fmod(std::floor(ms * 1000), 1000000.0));
}

void GpsHeader::write(const GpsStamp& s, uint8_t* out, size_t length) {
    std::vector<uint8_t> h;
    be(h, s.sequence, 4);
    h.push_back(s.temperature);
    be(h, s.width, 2);
    be(h, s.height, 2);
    be(h, static_cast<uint32_t>(kLatitude), 4);
    be(h, static_cast<uint32_t>(kLongitude), 4);
    stamp(h, s.startMs);
    stamp(h, s.endMs);
    stamp(h, s.nowMs);
    be(h, static_cast<uint32_t>(s.nowMs / 1000), 3);  // pulses since power-up
    h.insert(h.end(), kMarker, kMarker + sizeof kMarker);
    const size_t textLength = std::strlen(kText);
    be(h, static_cast<uint32_t>(textLength), 4);
    h.insert(h.end(), kText, kText + textLength);
    std::memcpy(out, h.data(), std::min(length, h.size()));
}

}  // namespace sim
