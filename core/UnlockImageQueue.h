// Lock-free byte ring between one frame producer (the camera's I/O thread) and
// one consumer. Sizes are powers of two; the put and get counters run freely
// and wrap modulo 2^32.
#pragma once

#include <atomic>
#include <cstdint>

class UnlockImageQueue {
public:
    UnlockImageQueue();
    virtual ~UnlockImageQueue();
    UnlockImageQueue(const UnlockImageQueue&) = delete;
    UnlockImageQueue& operator=(const UnlockImageQueue&) = delete;

    bool Initialize(uint32_t size);
    uint32_t Put(const uint8_t* data, uint32_t length);
    uint32_t Get(uint8_t* destination, uint32_t length);
    uint32_t GetDataLen() const;
    // The producer's test before it puts a frame: fewer than two frames held
    // and room for the whole one, so the ring never holds a partial frame.
    bool HasRoomForFrame(uint32_t frameLen) const;
    // Empties the ring; only while neither side uses it.
    void Reset();
    // Empties the ring from the consumer's side (drops what is held) while
    // the producer may go on putting.
    void Discard();
    // The consumer's side too: drops the bytes put before the put count was
    // `mark` (what an earlier producer left), keeping any put since.
    void DiscardBefore(uint32_t mark);
    // Frees the storage (release and unload).
    void Free();
    // The producer's, while it waits for data: writes once the pages of the
    // next `length` bytes after the put count that nothing has written yet
    // (the first pass through the ring), at most `step` bytes a call; false
    // when there are none. The first write of a fresh page costs a frame
    // copied onto it tens of milliseconds on a virtual machine.
    bool TouchAhead(uint32_t length, uint32_t step);

    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nsize = 0;
    std::atomic<uint32_t> m_nIn{0};
    std::atomic<uint32_t> m_nOut{0};

private:
    // The producer's: the ring's first bytes written at least once. Puts
    // run on from the ring's start, so in the first pass the put count
    // never passes it.
    uint32_t m_nTouched = 0;
};
