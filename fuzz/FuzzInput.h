// Reads a fuzzer's input as little-endian fields; past the end every read
// answers zero, so a target never needs to check lengths itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    size_t left() const { return size_ - at_; }

    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t{u16()} | uint32_t{u16()} << 16; }

    // Up to n bytes of the input; *taken says how many.
    const uint8_t* take(size_t n, size_t* taken) {
        *taken = std::min(n, left());
        const uint8_t* from = data_ + at_;
        at_ += *taken;
        return from;
    }

    // `length` bytes of one fill byte (the next input byte), then a count
    // and that many input bytes written over the end.
    void filled(uint32_t length, std::vector<uint8_t>* out) {
        out->assign(length, u8());
        size_t n = 0;
        const uint8_t* ending = take(u8(), &n);
        n = std::min<size_t>(n, length);
        if (n > 0) std::memcpy(out->data() + length - n, ending, n);
    }

    // A scripted transfer: op 0 failed (false), 1 a block of input bytes
    // (u16 length), 2 a filled block (u32 length selector up to `longest`).
    bool transfer(std::vector<uint8_t>* out, uint32_t longest) {
        switch (u8() % 3) {
            case 0: return false;
            case 1: {
                size_t n = 0;
                const uint8_t* from = take(u16(), &n);
                out->assign(from, from + n);
                return true;
            }
            default: filled(u32() % (longest + 1), out); return true;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace fuzz
