// Frame-sized byte buffers that come back when their last holder lets go.
// A simulated camera sends frame after frame of up to hundreds of MiB; a
// fresh allocation of that size is fresh pages the host must map and zero
// one by one (most of a large-sensor test's time), while a returned buffer
// is already mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

class BufferPool : public std::enable_shared_from_this<BufferPool> {
public:
    static std::shared_ptr<BufferPool> make() { return std::shared_ptr<BufferPool>(new BufferPool()); }

    // `length` zero bytes, in a returned buffer large enough when there is
    // one. The buffer comes back to the pool when its last holder drops it.
    std::shared_ptr<std::vector<uint8_t>> take(size_t length);
    // The same for a caller that writes every byte: a returned buffer keeps
    // what it held, so no frame pays for zeroing what it overwrites.
    std::shared_ptr<std::vector<uint8_t>> takeToFill(size_t length);

private:
    BufferPool() = default;
    std::shared_ptr<std::vector<uint8_t>> takeSized(size_t length, bool zeroed);
    void give(std::vector<uint8_t>* buffer);

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> free_;
};

}  // namespace sim
