// The DDR frame assembler fed by arbitrary block sequences, against a model
// of the buffer: marker blocks restart (and clear) the frame, appends stay
// inside the buffer or drop the whole block, and the search moves what
// follows the first whole marker to the front exactly once. The buffer is
// allocated at its exact size, so any write past it is a sanitizer finding.
//
// Input: capacity (u16; 0 gives no buffer at all), bytes a restart clears
// (u32, may exceed the capacity), frame-end flag, initial fill; then
// operations until the input ends:
//   0 block (u16 length, bytes)   1 filled block (u32 length selector,
//   fill byte, u8 count and that many bytes at its end)   2 append (u16
//   length, bytes)   3 filled append   4 search for the marker
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "cameras/usb3/DDRFrameAssembler.h"

namespace {

constexpr uint32_t SHORT_FILLED = 65536;
constexpr int LONG_BLOCKS = 4;

// What the assembler must do, written plainly over a copy of the buffer.
struct Model {
    std::vector<uint8_t> buffer;
    uint64_t length = 0;
    uint64_t clears;
    bool frameEnd;
    bool headFound = false;

    static bool endsWithMarker(const std::vector<uint8_t>& block) {
        return block.size() >= 4 && std::equal(block.end() - 4, block.end(), DDRFrameMarker);
    }

    DDRFrameAssembler::Block add(const std::vector<uint8_t>& block) {
        if (block.size() < 4) return DDRFrameAssembler::Block::TooShort;
        if (!endsWithMarker(block)) return append(block) ? DDRFrameAssembler::Block::Stored
                                                         : DDRFrameAssembler::Block::Dropped;
        headFound = true;
        if (!frameEnd || length + block.size() - 1 < DDRFrameAssembler::KEEP_FROM) {
            std::fill_n(buffer.begin(), std::min<uint64_t>(clears, buffer.size()), 0);
        }
        length = 0;
        return DDRFrameAssembler::Block::Head;
    }

    bool append(const std::vector<uint8_t>& block) {
        if (length + block.size() > buffer.size()) return false;
        std::copy(block.begin(), block.end(), buffer.begin() + length);
        length += block.size();
        return true;
    }

    int64_t search() {
        for (uint64_t p = 0; p + 4 <= length; ++p) {
            if (!std::equal(DDRFrameMarker, DDRFrameMarker + 4, buffer.begin() + p)) continue;
            const uint64_t rest = length - p - 4;
            std::copy(buffer.begin() + p + 4, buffer.begin() + p + 4 + rest, buffer.begin());
            length = rest;
            return static_cast<int64_t>(p);
        }
        return -1;
    }
};

// A filled block's length: most are short; from 2^31 on, the length lies
// within 64 KiB of the position from which a frame end is kept, for the
// first few such blocks of an input (each costs megabytes).
uint32_t filledLength(uint32_t value, int* longBlocksLeft) {
    if (value < 0x80000000u || *longBlocksLeft == 0) return value % (SHORT_FILLED + 1);
    --*longBlocksLeft;
    return static_cast<uint32_t>(DDRFrameAssembler::KEEP_FROM) - SHORT_FILLED + value % (2 * SHORT_FILLED + 1);
}

void takeBlock(fuzz::Input& in, bool filled, int* longBlocksLeft, std::vector<uint8_t>& block) {
    if (filled) {
        in.filled(filledLength(in.u32(), longBlocksLeft), &block);
        return;
    }
    size_t n = 0;
    const uint8_t* bytes = in.take(in.u16(), &n);
    block.assign(bytes, bytes + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t capacity = in.u16();
    Model model;
    model.clears = in.u32() % (2 * uint64_t{capacity} + 2);
    model.frameEnd = (in.u8() & 1) != 0;
    model.buffer.assign(capacity, in.u8());
    std::unique_ptr<uint8_t[]> buffer;
    if (capacity > 0) {
        buffer.reset(new uint8_t[capacity]);
        std::memcpy(buffer.get(), model.buffer.data(), capacity);
    }
    DDRFrameAssembler frame(buffer.get(), capacity, model.clears, model.frameEnd);

    // Kept across inputs: a block of megabytes is not mapped afresh each time.
    static std::vector<uint8_t> block;
    int longBlocksLeft = LONG_BLOCKS;
    while (!in.empty()) {
        const uint8_t op = in.u8() % 5;
        if (op == 4) {
            fuzz::check(frame.SearchHead() == model.search(), "marker position");
        } else {
            takeBlock(in, op == 1 || op == 3, &longBlocksLeft, block);
            const uint32_t bytes = static_cast<uint32_t>(block.size());
            if (op <= 1) {
                fuzz::check(frame.AddBlock(block.data(), bytes) == model.add(block), "block kind");
            } else {
                fuzz::check(frame.Append(block.data(), bytes) == model.append(block), "append answer");
            }
        }
        fuzz::check(frame.Length() == model.length && frame.Length() <= capacity, "length");
        fuzz::check(frame.HeadFound() == model.headFound, "head found");
    }
    // Once per input: comparing the whole buffer after every block would
    // cost more than the blocks themselves.
    fuzz::check(capacity == 0 || std::memcmp(buffer.get(), model.buffer.data(), capacity) == 0, "buffer bytes");
    return 0;
}
