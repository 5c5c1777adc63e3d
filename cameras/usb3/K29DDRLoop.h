// The 5056-wide sensor base's own DDR read: after the level settled, a
// number of 80 KiB blocks the level gives (less six), each tested for the
// frame marker, then one more without the test, then the 2 KiB blocks the
// level still counts (less one). Every append stays inside the buffer; when
// no block ended with the marker, the head is searched in what was read.
// The transfers are the caller's (the camera's single-transfer slot, or a
// script in the tests and the fuzz target).
#pragma once

#include <cstdint>

#include "cameras/usb3/DDRFrameAssembler.h"

class K29DDRTransfers {
public:
    virtual ~K29DDRTransfers() = default;
    virtual uint32_t Level() = 0;  // the DDR level in 2048-byte units
    virtual void Begin(uint32_t bytes) = 0;
    // The block begun last; false when it failed (nothing to store).
    virtual bool Wait(uint8_t** block, uint32_t* bytes, uint32_t expected) = 0;
    virtual void Stop() = 0;
    // A cancel or the deadline ends the read.
    virtual bool Quit() = 0;
};

class K29DDRLoop {
public:
    static constexpr uint32_t MAIN_BLOCK = 81920;
    static constexpr uint32_t TAIL_BLOCK = 2048;
    static constexpr int32_t MAIN_BLOCKS_LESS = 6;
    static constexpr int LEVEL_REFRESH_BLOCKS = 100;

    K29DDRLoop(uint8_t* buffer, uint64_t capacity, uint64_t frameBytes);

    // The level a read waits for, from the expected level: 100 units less,
    // or 10 when that is 110 or less.
    static uint32_t Target(uint32_t approx) { return approx > 110 ? approx - 100 : 10; }

    // The block reads for a settled level; the transfers are stopped at the
    // end. Answers the level read after the 80 KiB blocks.
    uint32_t ReadBlocks(K29DDRTransfers& io, uint32_t level);
    // When no block ended with the marker: the first marker in what was
    // read, what follows it moved to the front; -1 when there is none.
    int64_t SearchHead() { return frame_.SearchHead(); }

    bool HeadFound() const { return frame_.HeadFound(); }
    uint64_t Length() const { return frame_.Length(); }
    int64_t MainBlocks() const { return mainBlocks_; }  // 80 KiB blocks read with the marker test
    int64_t TailBlocks() const { return tailBlocks_; }  // 2 KiB blocks asked for

private:
    const uint64_t capacity_;
    DDRFrameAssembler frame_;
    int64_t mainBlocks_ = 0;
    int64_t tailBlocks_ = 0;
};
