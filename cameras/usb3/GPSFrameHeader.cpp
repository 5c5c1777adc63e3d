#include "cameras/usb3/GPSFrameHeader.h"

#include <algorithm>

namespace {

constexpr uint8_t RAW_MARKER[4] = {0x11, 0x22, 0x33, 0x66};
constexpr size_t RAW_LENGTH_FIELD = 4;

uint32_t be(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

GPSTimeStamp stamp(const uint8_t* p) { return {p[0], be(p + 1, 4), be(p + 5, 3)}; }

}  // namespace

bool DecodeGPSFrameHeader(const uint8_t* area, size_t length, GPSFrameHeader* header,
                          const std::function<void(uint32_t)>& onMarker) {
    if (area == nullptr || header == nullptr || length < GPS_FIXED_FIELDS) return false;
    GPSFrameHeader h;
    h.seqNumber = be(area, 4);
    h.tempNumber = area[4];
    h.width = static_cast<uint16_t>(be(area + 5, 2));
    h.height = static_cast<uint16_t>(be(area + 7, 2));
    h.latitude = static_cast<int32_t>(be(area + 9, 4));
    h.longitude = static_cast<int32_t>(be(area + 13, 4));
    h.start = stamp(area + 17);
    h.end = stamp(area + 25);
    h.now = stamp(area + 33);
    h.ppsCounter = be(area + 41, 3);

    const size_t searchEnd = std::min(GPS_RAW_SEARCH_END, length);
    for (size_t p = GPS_RAW_SEARCH_FIRST; p + sizeof RAW_MARKER <= searchEnd; ++p) {
        if (!std::equal(RAW_MARKER, RAW_MARKER + sizeof RAW_MARKER, area + p)) continue;
        h.rawPosition = static_cast<uint32_t>(p);
        if (onMarker) onMarker(h.rawPosition);
    }
    const size_t textStart = size_t(h.rawPosition) + sizeof RAW_MARKER + RAW_LENGTH_FIELD;
    if (h.rawPosition != 0 && textStart <= searchEnd) {
        h.rawLength = be(area + h.rawPosition + sizeof RAW_MARKER, 4);
        // The length comes from the camera: checked in 64-bit arithmetic
        // against what is left of the header.
        if (h.rawLength > 0 && uint64_t(textStart) + h.rawLength <= searchEnd) {
            h.rawBlock = area + textStart;
            h.rawBlockLength = h.rawLength;
        }
    }
    *header = h;
    return true;
}
