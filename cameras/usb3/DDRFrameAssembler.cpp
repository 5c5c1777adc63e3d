#include "cameras/usb3/DDRFrameAssembler.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t MARKER_BYTES = sizeof DDRFrameMarker;

}  // namespace

DDRFrameAssembler::DDRFrameAssembler(uint8_t* buffer, uint64_t capacity, uint64_t frameBytes, bool frameEnd,
                                     uint64_t keepFrom)
    : buffer_(buffer),
      capacity_(buffer != nullptr ? capacity : 0),
      frameBytes_(frameBytes),
      frameEnd_(frameEnd),
      keepFrom_(keepFrom) {}

DDRFrameAssembler::Block DDRFrameAssembler::AddBlock(const uint8_t* block, uint32_t bytes, uint64_t* headPosition) {
    if (block == nullptr || bytes < MARKER_BYTES) return Block::TooShort;
    if (std::memcmp(block + bytes - MARKER_BYTES, DDRFrameMarker, MARKER_BYTES) != 0) {
        return Append(block, bytes) ? Block::Stored : Block::Dropped;
    }
    headFound_ = true;
    const uint64_t position = length_ + bytes - 1;
    if (headPosition != nullptr) *headPosition = position;
    const uint64_t cleared = std::min(frameBytes_, capacity_);
    if ((!frameEnd_ || position < keepFrom_) && cleared > 0) std::memset(buffer_, 0, cleared);
    length_ = 0;
    return Block::Head;
}

bool DDRFrameAssembler::Append(const uint8_t* block, uint32_t bytes) {
    if (bytes == 0) return true;
    if (block == nullptr || bytes > capacity_ - length_) return false;
    std::memcpy(buffer_ + length_, block, bytes);
    length_ += bytes;
    return true;
}

// Only whole markers inside the stored bytes count, and the search ends at
// the first: the moved image data is not searched again.
int64_t DDRFrameAssembler::SearchHead() {
    if (length_ < MARKER_BYTES) return -1;
    const uint8_t* start = buffer_;
    const uint8_t* end = buffer_ + length_;
    const uint8_t* found = std::search(start, end, std::begin(DDRFrameMarker), std::end(DDRFrameMarker));
    if (found == end) return -1;
    const uint64_t position = static_cast<uint64_t>(found - start);
    const uint64_t rest = length_ - position - MARKER_BYTES;
    std::memmove(buffer_, found + MARKER_BYTES, rest);
    length_ = rest;
    return static_cast<int64_t>(position);
}
