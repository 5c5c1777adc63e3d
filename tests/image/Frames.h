// Small helpers for building test frames as byte buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace test {

// What an output buffer holds where the code under test must not write.
constexpr uint8_t UNTOUCHED = 0xCD;

// Little-endian bytes of 16-bit samples.
inline std::vector<uint8_t> bytes16(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = uint8_t(samples[i]);
        out[2 * i + 1] = uint8_t(samples[i] >> 8);
    }
    return out;
}

inline std::vector<uint16_t> samples16(const uint8_t* data, size_t n) {
    std::vector<uint16_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return out;
}

// Deterministic pseudo-random samples (xorshift), masked to `mask`.
template <typename T>
std::vector<T> noise(size_t n, uint32_t seed, uint32_t mask) {
    std::vector<T> out(n);
    uint32_t s = seed ? seed : 1;
    for (T& v : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = T(s & mask);
    }
    return out;
}

}  // namespace test
