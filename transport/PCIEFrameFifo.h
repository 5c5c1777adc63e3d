// The block FIFO between a PCIe camera's reading thread (the only writer)
// and its I/O thread (the only reader). It moves whole 15 MiB blocks, so a
// copy never crosses the end of the storage; the valid length is the only
// shared field and changes under the mutex. Its storage and each side's
// block are made once and kept until it is freed, so a stream started again
// writes pages already mapped. The block the camera's data channel is
// received into also serves the single-frame read, which never runs beside
// the reading thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

constexpr uint32_t PCIE_BLOCK_BYTES = 0xF00000;
constexpr uint32_t PCIE_BLOCK_WORDS = PCIE_BLOCK_BYTES / 4;
constexpr uint32_t PCIE_FIFO_SIZE = 6 * PCIE_BLOCK_BYTES;  // 0x5A00000

class PCIEFrameFifo {
public:
    PCIEFrameFifo();
    ~PCIEFrameFifo();
    PCIEFrameFifo(const PCIEFrameFifo&) = delete;
    PCIEFrameFifo& operator=(const PCIEFrameFifo&) = delete;

    // Keeps existing storage and empties it; only while neither side runs.
    // The size is cut to whole blocks; less than one block fails.
    bool Allocate(uint32_t size);
    // Makes the receive block alone (kept if made); false when memory runs
    // out. Only while neither side runs.
    bool MakeReceiveBlock();
    void Free();
    // One block each side copies through: the reading thread receives into
    // its own, the I/O thread takes into its own. Null before they are made.
    uint8_t* ReceiveBlock() { return receiveBlock.get(); }
    uint8_t* TakeBlock() { return takeBlock.get(); }
    uint32_t GetValidLen();
    uint32_t GetSize() const { return size; }
    // Copies one whole block (n == PCIE_BLOCK_BYTES) in. Refuses, copying
    // nothing, a partial block or one that would overwrite an unread block.
    bool Put(const uint8_t* data, uint32_t n);
    // Copies the oldest block out and answers its size (*n too); 0 when no
    // whole block is held.
    uint32_t Get(uint8_t* destination, uint32_t* n);

private:
    uint8_t* buffer = nullptr;
    uint8_t* end = nullptr;
    uint8_t* readPos = nullptr;   // the reader's
    uint8_t* writePos = nullptr;  // the writer's
    uint32_t validLen = 0;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> receiveBlock;
    std::unique_ptr<uint8_t[]> takeBlock;
    std::mutex mutex;
};
