// The 5056-wide sensor base's own DDR read loop fed by a scripted camera:
// arbitrary levels, failing transfers and blocks of any length and content.
// Whatever the camera says, every append stays inside the buffer (allocated
// at its exact size, so a write past it is a sanitizer finding), no more
// blocks are asked for than the buffer takes, and the head search moves
// only bytes that were read.
//
// Input: capacity (u16, in units of 16 bytes; 0 gives no buffer), bytes a
// restart clears (u32), the settled level (u32); then, for each level the
// loop reads, a u32, and for each transfer waited for an op:
//   0 failed transfer   1 block (u16 length, bytes)   2 filled block (u32
//   length selector, fill byte, u8 count and that many bytes at its end)
// The camera is cancelled once the input ends.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "cameras/usb3/K29DDRLoop.h"

namespace {

constexpr uint32_t CAPACITY_UNIT = 16;
constexpr uint32_t LONGEST_BLOCK = 2 * K29DDRLoop::MAIN_BLOCK;

class ScriptedCamera : public K29DDRTransfers {
public:
    explicit ScriptedCamera(fuzz::Input& in) : in_(in) {}

    uint32_t Level() override { return in_.u32(); }
    void Begin(uint32_t bytes) override {
        fuzz::check(!begun_, "a transfer begun while one is outstanding");
        begun_ = true;
        asked_ = bytes;
    }
    bool Wait(uint8_t** block, uint32_t* bytes, uint32_t expected) override {
        fuzz::check(begun_ && expected == asked_, "a wait for a transfer not begun");
        begun_ = false;
        ++waits_;
        if (!in_.transfer(&block_, LONGEST_BLOCK)) return false;
        *block = block_.data();
        *bytes = static_cast<uint32_t>(block_.size());
        return true;
    }
    void Stop() override { begun_ = false; }
    bool Quit() override { return in_.empty(); }

    uint64_t waits() const { return waits_; }

private:
    fuzz::Input& in_;
    std::vector<uint8_t> block_;
    bool begun_ = false;
    uint32_t asked_ = 0;
    uint64_t waits_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t capacity = uint32_t{in.u16()} * CAPACITY_UNIT;
    const uint32_t clears = in.u32();
    const uint32_t level = in.u32();
    std::unique_ptr<uint8_t[]> buffer;
    if (capacity > 0) buffer.reset(new uint8_t[capacity]());
    K29DDRLoop loop(buffer.get(), capacity, clears);
    ScriptedCamera camera(in);
    loop.ReadBlocks(camera, level);

    fuzz::check(loop.Length() <= capacity, "length within the buffer");
    fuzz::check(loop.MainBlocks() <= int64_t(capacity / K29DDRLoop::MAIN_BLOCK) + 1, "80 KiB blocks bounded");
    fuzz::check(loop.TailBlocks() <= int64_t(capacity / K29DDRLoop::TAIL_BLOCK) + 1, "2 KiB blocks bounded");
    const uint64_t before = loop.Length();
    if (!loop.HeadFound()) {
        const int64_t head = loop.SearchHead();
        fuzz::check(head < 0 ? loop.Length() == before : uint64_t(head) + 4 + loop.Length() == before,
                    "the search keeps what follows the marker");
    }
    return 0;
}
