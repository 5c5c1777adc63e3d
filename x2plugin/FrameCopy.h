// Copies a delivered frame from the adapter's buffer into the host's image
// buffer, which always holds 16-bit samples: straight, as the top-left part
// of a differently sized frame, or transposed for the cameras that rotate.
// No copy reads past the frame or writes past the host's buffer; the copies
// take frames for which frameFitsBuffer holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace x2 {

// A frame as the library delivered it into the adapter's buffer.
struct DeliveredFrame {
    const uint8_t* data;
    size_t capacity;  // bytes of the buffer
    uint32_t width;
    uint32_t height;
    uint32_t bits;  // 8 or 16
};

struct HostBuffer {
    uint8_t* data;
    size_t capacity;  // bytes
};

// The frame's samples, as its size and depth give them, lie inside its buffer.
bool frameFitsBuffer(const DeliveredFrame& frame);

// Copies the first `samples` samples; 8-bit samples are widened into the high
// byte. Answers the samples copied.
size_t copySamples(const DeliveredFrame& frame, size_t samples, HostBuffer host);

// Copies the top-left `columns` x `rows` samples into host rows of
// `rowSamples` samples each.
void copyRows(const DeliveredFrame& frame, uint32_t columns, uint32_t rows, HostBuffer host, size_t rowSamples);

// Host row i, column j := frame row j, column i; host rows are `frame.height`
// samples long and packed. Only whole host rows that fit are written.
void transposeFrame(const DeliveredFrame& frame, HostBuffer host);

}  // namespace x2
