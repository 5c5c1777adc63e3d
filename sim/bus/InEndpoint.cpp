#include <algorithm>
#include <cstring>

#include "sim/bus/UsbFunction.h"

namespace sim {

InEndpoint::InEndpoint(uint8_t address) : address_(address) {}

void InEndpoint::pushTransfer(std::vector<uint8_t> bytes, uint32_t status) {
    size_t length = bytes.size();
    push({std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), 0, length, true, status});
}

void InEndpoint::pushUnit(std::vector<uint8_t> bytes) {
    size_t length = bytes.size();
    push({std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), 0, length, false, 0});
}

void InEndpoint::pushUnit(std::shared_ptr<const std::vector<uint8_t>> storage, size_t offset, size_t length) {
    if (!storage) return;
    offset = std::min(offset, storage->size());
    length = std::min(length, storage->size() - offset);
    push({std::move(storage), offset, length, false, 0});
}

void InEndpoint::push(Item item) {
    std::shared_ptr<const Listener> listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_ += item.length;
        items_.push_back(std::move(item));
        listener = listener_;
    }
    if (listener && *listener) (*listener)();
}

void InEndpoint::setIdleAnswer(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_ = std::move(bytes);
}

void InEndpoint::setSource(std::function<void(InEndpoint&)> source) {
    auto held = source ? std::make_shared<const Source>(std::move(source)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = std::move(held);
}

void InEndpoint::setListener(std::function<void()> listener) {
    auto held = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(held);
}

void InEndpoint::feed() {
    std::shared_ptr<const Source> source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!items_.empty()) return;
        source = source_;
    }
    // Off the lock: the source pushes into this endpoint.
    if (source) (*source)(*this);
}

bool InEndpoint::take(uint8_t* destination, uint32_t length, Chunk* chunk) {
    if (destination == nullptr) length = 0;
    Chunk local;
    Chunk& out = chunk != nullptr ? *chunk : local;
    feed();
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) {
        if (idle_.empty()) return false;
        out.bytes = static_cast<uint32_t>(std::min<size_t>(length, idle_.size()));
        out.status = 0;
        if (out.bytes > 0) std::memcpy(destination, idle_.data(), out.bytes);
        return true;
    }
    Item& front = items_.front();
    size_t n = std::min<size_t>(length, front.length);
    if (n > 0) std::memcpy(destination, front.storage->data() + front.offset, n);
    out.bytes = static_cast<uint32_t>(n);
    out.status = front.scripted ? front.status : 0;
    if (front.scripted || n == front.length) {
        // A scripted transfer ends here whatever is left of it; a unit is used up.
        queued_ -= front.length;
        items_.pop_front();
    } else {
        front.offset += n;
        front.length -= n;
        queued_ -= n;
    }
    return true;
}

bool InEndpoint::hasData() {
    feed();
    std::lock_guard<std::mutex> lock(mutex_);
    return !items_.empty() || !idle_.empty();
}

size_t InEndpoint::queuedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

void InEndpoint::clear() {
    std::deque<Item> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(items_);
    queued_ = 0;
}

}  // namespace sim
