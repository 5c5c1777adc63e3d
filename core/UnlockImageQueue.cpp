#include "core/UnlockImageQueue.h"

#include <algorithm>
#include <cstring>

#include "core/FrameMemory.h"
#include "core/Log.h"

namespace {

constexpr uint32_t LARGEST_RING = 0x80000000u;

// Smallest power of two at or above `size` (0 stays 0); callers keep size
// at or below LARGEST_RING.
uint32_t roundUpToPowerOfTwo(uint32_t size) {
    if (size == 0) return 0;
    uint32_t power = 1;
    while (power < size) power <<= 1;
    return power;
}

}  // namespace

UnlockImageQueue::UnlockImageQueue() = default;

UnlockImageQueue::~UnlockImageQueue() { Free(); }

bool UnlockImageQueue::Initialize(uint32_t size) {
    Free();
    // A larger ring would need 2^32 bytes, which the 32-bit counters cannot address.
    const uint32_t rounded = size <= LARGEST_RING ? roundUpToPowerOfTwo(size) : 0;
    ZLOG("ZORVEX|unlockimagequeue|initialize m_nsize:%d", rounded);
    ZLOG("ZORVEX|unlockimagequeue|creat m_pBuffer");
    // A ring of no bytes is still storage, which holds nothing.
    uint8_t* storage = size <= LARGEST_RING ? NewFrameMemory(rounded > 0 ? rounded : 1) : nullptr;
    if (storage == nullptr) {
        ZLOG("ZORVEX|unlockimagequeue|m_pBuffer created failure ");
        return false;
    }
    ZLOG("ZORVEX|unlockimagequeue|m_pBuffer created success ");
    m_pBuffer = storage;
    m_nsize = rounded;
    Reset();
    return true;
}

uint32_t UnlockImageQueue::Put(const uint8_t* data, uint32_t length) {
    ZLOG("ZORVEX|UNLOCKIMAGEQUEUE|Put|f len %x", length);
    const uint32_t in = m_nIn.load(std::memory_order_relaxed);
    const uint32_t held = in - m_nOut.load(std::memory_order_acquire);
    // Counters set from outside could claim more than the ring holds; never
    // treat that as free space.
    const uint32_t space = held < m_nsize ? m_nsize - held : 0;
    const uint32_t n = data == nullptr ? 0 : (length < space ? length : space);
    if (n > 0) {
        const uint32_t pos = in & (m_nsize - 1);
        const uint32_t first = n < m_nsize - pos ? n : m_nsize - pos;
        std::memcpy(m_pBuffer + pos, data, first);
        std::memcpy(m_pBuffer, data + first, n - first);
        m_nIn.store(in + n, std::memory_order_release);
        const uint64_t written = std::min<uint64_t>(uint64_t(in) + n, m_nsize);
        if (m_nTouched < written) m_nTouched = static_cast<uint32_t>(written);
    }
    ZLOG("ZORVEX|UNLOCKIMAGEQUEUE|Put| len %x", n);
    return n;
}

uint32_t UnlockImageQueue::Get(uint8_t* destination, uint32_t length) {
    const uint32_t out = m_nOut.load(std::memory_order_relaxed);
    uint32_t held = m_nIn.load(std::memory_order_acquire) - out;
    if (held > m_nsize) held = m_nsize;
    const uint32_t n = destination == nullptr ? 0 : (length < held ? length : held);
    if (n > 0) {
        const uint32_t pos = out & (m_nsize - 1);
        const uint32_t first = n < m_nsize - pos ? n : m_nsize - pos;
        std::memcpy(destination, m_pBuffer + pos, first);
        std::memcpy(destination + first, m_pBuffer, n - first);
        m_nOut.store(out + n, std::memory_order_release);
    }
    ZLOG("ZORVEX|UNLOCKIMAGEQUEUE|Put|Get len %x", n);
    return n;
}

uint32_t UnlockImageQueue::GetDataLen() const {
    const uint32_t out = m_nOut.load(std::memory_order_acquire);
    return m_nIn.load(std::memory_order_acquire) - out;
}

bool UnlockImageQueue::HasRoomForFrame(uint32_t frameLen) const {
    const uint64_t held = GetDataLen();
    return held < 2 * uint64_t{frameLen} && held + frameLen <= m_nsize;
}

void UnlockImageQueue::Discard() { m_nOut.store(m_nIn.load(std::memory_order_acquire), std::memory_order_release); }

void UnlockImageQueue::DiscardBefore(uint32_t mark) {
    const uint32_t out = m_nOut.load(std::memory_order_relaxed);
    // Counted modulo 2^32: the mark is ahead when the distance is below half the range.
    const bool ahead = mark - out - 1 < 0x80000000u;
    const bool held = mark - out <= m_nIn.load(std::memory_order_acquire) - out;
    if (ahead && held) m_nOut.store(mark, std::memory_order_release);
}

// Only free bytes are written: the consumer reads below the put count.
bool UnlockImageQueue::TouchAhead(uint32_t length, uint32_t step) {
    if (m_pBuffer == nullptr || m_nTouched >= m_nsize) return false;
    const uint32_t in = m_nIn.load(std::memory_order_relaxed);
    const uint32_t held = in - m_nOut.load(std::memory_order_acquire);
    if (in > m_nTouched || held >= m_nsize) return false;  // not in the first pass
    const uint64_t end = std::min<uint64_t>(uint64_t(in) + std::min(length, m_nsize - held), m_nsize);
    if (end <= m_nTouched) return false;
    const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(end, uint64_t(m_nTouched) + step));
    std::memset(m_pBuffer + m_nTouched, 0, to - m_nTouched);
    m_nTouched = to;
    return true;
}

void UnlockImageQueue::Reset() {
    m_nIn.store(0, std::memory_order_relaxed);
    m_nOut.store(0, std::memory_order_relaxed);
}

void UnlockImageQueue::Free() {
    FreeFrameMemory(m_pBuffer);
    m_pBuffer = nullptr;
    m_nsize = 0;
    m_nTouched = 0;
    Reset();
}
