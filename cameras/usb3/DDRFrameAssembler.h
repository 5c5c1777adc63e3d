// Puts a frame together from the blocks a camera's DDR memory gives out. The
// FPGA writes the marker EE 11 DD 22 just before the first image byte, so a
// block whose last four bytes are the marker ends what precedes the image:
// writing starts again at the buffer's start. Every append stays inside the
// buffer; a block that does not fit is dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t DDRFrameMarker[4] = {0xEE, 0x11, 0xDD, 0x22};

class DDRFrameAssembler {
public:
    // Markers found from this write position on restart the frame without
    // clearing it when the caller asked to keep a frame end.
    static constexpr uint64_t KEEP_FROM = 4096000;

    // `frameBytes` is what a restart clears (within the buffer); with
    // `frameEnd` set, only restarts before `keepFrom` clear.
    DDRFrameAssembler(uint8_t* buffer, uint64_t capacity, uint64_t frameBytes, bool frameEnd,
                      uint64_t keepFrom = KEEP_FROM);

    enum class Block {
        Stored,   // appended
        Head,     // ended with the marker: the frame starts after it
        TooShort, // under four bytes: not stored
        Dropped,  // did not fit the buffer
    };
    // A block of the main cycle: tested for the marker, else appended.
    // `headPosition` receives the marker block's position (length + bytes - 1).
    Block AddBlock(const uint8_t* block, uint32_t bytes, uint64_t* headPosition = nullptr);
    // Appends without a marker test; false when the block did not fit.
    bool Append(const uint8_t* block, uint32_t bytes);

    // When no block ended with the marker: the first marker inside the
    // stored bytes; what follows it moves to the front. The marker's
    // position, or -1 when there is none.
    int64_t SearchHead();

    bool HeadFound() const { return headFound_; }
    uint64_t Length() const { return length_; }

private:
    uint8_t* const buffer_;
    const uint64_t capacity_;
    const uint64_t frameBytes_;
    const bool frameEnd_;
    const uint64_t keepFrom_;
    uint64_t length_ = 0;
    bool headFound_ = false;
};
