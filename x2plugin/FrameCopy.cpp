#include "x2plugin/FrameCopy.h"

#include <algorithm>
#include <cstring>

namespace x2 {
namespace {

constexpr size_t HOST_SAMPLE = 2;
constexpr uint32_t TILE = 64;  // transposition works on tiles that stay in cache

size_t sampleBytes(const DeliveredFrame& frame) { return frame.bits == 8 ? 1 : 2; }

// Sample `index` of a frame as the host stores it.
inline uint16_t widenSample(const uint8_t* data, size_t index) { return static_cast<uint16_t>(data[index] << 8); }

inline uint16_t loadSample(const uint8_t* data, size_t index) {
    uint16_t value;
    std::memcpy(&value, data + index * HOST_SAMPLE, HOST_SAMPLE);
    return value;
}

// Host row i, column j := frame row j, column i, for the first `hostRows`
// host rows. Walks the frame in source order within each tile, so that
// reads stream and the tile's host rows stay in cache.
template <class Load>
void transposeTiles(const uint8_t* data, uint32_t width, uint32_t height, uint32_t hostRows, uint8_t* dest,
                    Load load) {
    const size_t hostRowBytes = size_t(height) * HOST_SAMPLE;
    for (uint32_t j0 = 0; j0 < height; j0 += TILE) {
        const uint32_t j1 = std::min(height, j0 + TILE);
        for (uint32_t i0 = 0; i0 < hostRows; i0 += TILE) {
            const uint32_t i1 = std::min(hostRows, i0 + TILE);
            for (uint32_t j = j0; j < j1; ++j) {
                const size_t row = size_t(j) * width;
                uint8_t* column = dest + size_t(j) * HOST_SAMPLE;
                for (uint32_t i = i0; i < i1; ++i) {
                    const uint16_t value = load(data, row + i);
                    std::memcpy(column + size_t(i) * hostRowBytes, &value, HOST_SAMPLE);
                }
            }
        }
    }
}

void widen(const uint8_t* source, uint8_t* dest, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        dest[2 * i] = 0;
        dest[2 * i + 1] = source[i];
    }
}

void copyLine(const DeliveredFrame& frame, size_t firstSample, size_t samples, uint8_t* dest) {
    if (frame.bits == 8) {
        widen(frame.data + firstSample, dest, samples);
    } else {
        std::memcpy(dest, frame.data + firstSample * HOST_SAMPLE, samples * HOST_SAMPLE);
    }
}

}  // namespace

bool frameFitsBuffer(const DeliveredFrame& frame) {
    if (frame.data == nullptr || (frame.bits != 8 && frame.bits != 16)) return false;
    const uint64_t bytes = uint64_t(frame.width) * frame.height * sampleBytes(frame);
    return bytes <= frame.capacity;
}

size_t copySamples(const DeliveredFrame& frame, size_t samples, HostBuffer host) {
    const size_t count = std::min({samples, size_t(frame.width) * frame.height, host.capacity / HOST_SAMPLE});
    copyLine(frame, 0, count, host.data);
    return count;
}

void copyRows(const DeliveredFrame& frame, uint32_t columns, uint32_t rows, HostBuffer host, size_t rowSamples) {
    if (rowSamples == 0) return;
    columns = static_cast<uint32_t>(std::min<size_t>({columns, frame.width, rowSamples}));
    rows = std::min(rows, frame.height);
    const size_t rowBytes = rowSamples * HOST_SAMPLE;
    const size_t fittingRows = host.capacity / rowBytes;
    for (size_t y = 0; y < std::min<size_t>(rows, fittingRows); ++y) {
        copyLine(frame, y * frame.width, columns, host.data + y * rowBytes);
    }
}

void transposeFrame(const DeliveredFrame& frame, HostBuffer host) {
    const size_t hostRowBytes = size_t(frame.height) * HOST_SAMPLE;
    if (hostRowBytes == 0) return;
    const uint32_t hostRows = static_cast<uint32_t>(std::min<size_t>(frame.width, host.capacity / hostRowBytes));
    if (frame.bits == 8) {
        transposeTiles(frame.data, frame.width, frame.height, hostRows, host.data, widenSample);
    } else {
        transposeTiles(frame.data, frame.width, frame.height, hostRows, host.data, loadSample);
    }
}

}  // namespace x2
