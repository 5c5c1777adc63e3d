// The GPS time-stamp header over any bytes a camera may put at the head of
// a frame, with any area length a caller may pass (a region can be narrower
// than the header). The area is copied to a buffer of exactly that length,
// so a read past it is a finding.
//
// Input: area length (u16), then the area's bytes (fewer when the input
// ends first).
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "cameras/usb3/GPSFrameHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const size_t wanted = in.u16();
    size_t length = 0;
    const uint8_t* bytes = in.take(wanted, &length);
    const std::vector<uint8_t> area(bytes, bytes + length);

    const size_t searchEnd = std::min(GPS_RAW_SEARCH_END, length);
    std::vector<uint32_t> markers;
    GPSFrameHeader h;
    const bool decoded =
        DecodeGPSFrameHeader(area.data(), area.size(), &h, [&](uint32_t p) { markers.push_back(p); });
    fuzz::check(decoded == (length >= GPS_FIXED_FIELDS), "decoded a header that does not fit, or refused one");
    if (!decoded) return 0;

    static constexpr uint8_t MARKER[4] = {0x11, 0x22, 0x33, 0x66};
    for (size_t i = 0; i < markers.size(); ++i) {
        const uint32_t p = markers[i];
        fuzz::check(p >= GPS_RAW_SEARCH_FIRST && p + sizeof MARKER <= searchEnd, "marker outside the search");
        fuzz::check(std::memcmp(area.data() + p, MARKER, sizeof MARKER) == 0, "marker reported where none stands");
        fuzz::check(i == 0 || p > markers[i - 1], "markers out of order");
    }
    fuzz::check(h.rawPosition == (markers.empty() ? 0 : markers.back()), "text position is not the last marker");
    if (h.rawBlock == nullptr) {
        fuzz::check(h.rawBlockLength == 0, "text length without text");
        return 0;
    }
    // The text must lie behind the marker and its length field, inside the
    // header and the area, and be as long as the camera said.
    const uint8_t* first = area.data() + h.rawPosition + sizeof MARKER + 4;
    fuzz::check(h.rawBlock == first, "text not behind its length field");
    fuzz::check(h.rawBlockLength == h.rawLength && h.rawLength > 0, "text length differs from the field");
    fuzz::check(size_t(first - area.data()) + h.rawBlockLength <= searchEnd, "text runs past the header");
    return 0;
}
