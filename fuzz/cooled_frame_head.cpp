// The frame-head step of the large cooled cameras over any raw frame head:
// the GPS header moved to the frame start and the overlays drawn into a
// frame of any size, in a buffer of exactly the frame's bytes, so a read or
// write past it is a finding.
//
// Input: width (u16, at most 1024), height (u16, at most 512), depth
// selector (u8: odd 16-bit, else 8-bit), GPS on (u8 & 1), OSD mode (u8),
// then the frame's head bytes (the rest of the frame zero).
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "cameras/cooled/CooledOverlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t width = std::min<uint32_t>(in.u16(), 1024);
    const uint32_t height = std::min<uint32_t>(in.u16(), 512);
    const uint32_t bits = (in.u8() & 1) != 0 ? 16 : 8;
    const uint8_t gps = in.u8() & 1;
    const int32_t osd = in.u8();
    std::vector<uint8_t> frame(size_t(width) * height * bits / 8);
    size_t n = 0;
    const uint8_t* head = in.take(frame.size(), &n);
    if (n > 0) std::memcpy(frame.data(), head, n);
    const std::vector<uint8_t> received = frame;

    std::vector<uint8_t> talo = frame;
    cooled::ZRVK58TALOBasePixelReAlignment(talo.data(), width, height, bits, osd);
    if (osd != 1) fuzz::check(talo == received, "the TALO step changed a frame without its overlay");

    cooled::ZRVK42BasePixelReAlignment(frame.data(), width, height, bits, gps, osd);
    if (frame.size() < 516 || osd == 1 || osd == 2) return 0;
    if (gps == 1) {
        fuzz::check(std::equal(frame.begin(), frame.begin() + 512, received.begin() + 4), "header not moved");
        fuzz::check(std::equal(frame.begin() + 512, frame.end(), received.begin() + 512), "bytes after it moved");
    } else {
        fuzz::check(frame == received, "a frame without GPS or overlay changed");
    }
    return 0;
}
