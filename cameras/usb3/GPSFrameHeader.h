// The time-stamp header a GPS-equipped camera puts at the head of a raw
// frame. All multi-byte fields are big-endian. The receiver's own text
// follows a marker (11 22 33 66) somewhere after the fixed fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct GPSTimeStamp {
    uint8_t flag = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;  // 24 bits
};

struct GPSFrameHeader {
    uint32_t seqNumber = 0;
    uint8_t tempNumber = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t latitude = 0;
    int32_t longitude = 0;
    GPSTimeStamp start;
    GPSTimeStamp end;
    GPSTimeStamp now;
    uint32_t ppsCounter = 0;  // 24 bits

    // The last offset in 34..1023 where the text marker stands (0: none), the
    // length field behind it, and the text when that length fits the header.
    uint32_t rawPosition = 0;
    uint32_t rawLength = 0;
    const uint8_t* rawBlock = nullptr;
    size_t rawBlockLength = 0;
};

constexpr size_t GPS_FIXED_FIELDS = 44;
constexpr size_t GPS_RAW_SEARCH_FIRST = 34;
constexpr size_t GPS_RAW_SEARCH_END = 1024;  // the marker and its text lie below this offset

// Decodes the header from the first `length` bytes of `area`; false when the
// fixed fields do not fit. The text is taken only when its length is
// positive and it ends inside both the header and `area`. `onMarker` (if
// set) sees every offset where the marker stands, in order.
bool DecodeGPSFrameHeader(const uint8_t* area, size_t length, GPSFrameHeader* header,
                          const std::function<void(uint32_t)>& onMarker = nullptr);
