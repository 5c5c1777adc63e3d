#include "sim/bus/BufferPool.h"

#include <algorithm>

#include "sim/bus/PagesAhead.h"

namespace sim {
namespace {

// Buffers kept for reuse: a stream keeps two runs queued and builds a third.
constexpr size_t kKept = 3;

}  // namespace

std::shared_ptr<std::vector<uint8_t>> BufferPool::take(size_t length) { return takeSized(length, true); }

std::shared_ptr<std::vector<uint8_t>> BufferPool::takeToFill(size_t length) { return takeSized(length, false); }

std::shared_ptr<std::vector<uint8_t>> BufferPool::takeSized(size_t length, bool zeroed) {
    std::unique_ptr<std::vector<uint8_t>> buffer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if ((*it)->capacity() >= length) {
                buffer = std::move(*it);
                free_.erase(it);
                break;
            }
        }
    }
    if (!buffer) {
        buffer = std::make_unique<std::vector<uint8_t>>();
        buffer->reserve(length);
        mapPagesAhead(buffer->data(), length);
    }
    if (zeroed) {
        buffer->assign(length, 0);
    } else {
        buffer->resize(length);
    }
    // The deleter holds the pool, so a buffer outliving its camera still
    // has somewhere to go.
    return std::shared_ptr<std::vector<uint8_t>>(
        buffer.release(), [pool = shared_from_this()](std::vector<uint8_t>* b) { pool->give(b); });
}

void BufferPool::give(std::vector<uint8_t>* buffer) {
    std::unique_ptr<std::vector<uint8_t>> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    free_.emplace_back(buffer);
    if (free_.size() <= kKept) return;
    // The smallest goes: the large ones are the costly ones to map again.
    auto smallest = std::min_element(free_.begin(), free_.end(),
                                     [](const auto& a, const auto& b) { return a->capacity() < b->capacity(); });
    dropped = std::move(*smallest);
    free_.erase(smallest);
}

}  // namespace sim
