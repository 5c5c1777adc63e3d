#include "transport/PCIEFrameFifo.h"

#include <cstring>
#include <new>

#include "core/FrameMemory.h"

PCIEFrameFifo::PCIEFrameFifo() = default;

PCIEFrameFifo::~PCIEFrameFifo() { Free(); }

bool PCIEFrameFifo::Allocate(uint32_t requested) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        validLen = 0;
    }
    readPos = writePos = buffer;
    if (buffer != nullptr) return true;
    // Whole blocks only: a block put at the end must end exactly there.
    const uint32_t whole = requested - requested % PCIE_BLOCK_BYTES;
    buffer = whole > 0 ? NewFrameMemory(whole + size_t{1}) : nullptr;
    takeBlock.reset(buffer != nullptr ? new (std::nothrow) uint8_t[PCIE_BLOCK_BYTES] : nullptr);
    if (!takeBlock || !MakeReceiveBlock()) {
        Free();
        return false;
    }
    size = whole;
    readPos = writePos = buffer;
    end = buffer + size;
    return true;
}

bool PCIEFrameFifo::MakeReceiveBlock() {
    if (!receiveBlock) receiveBlock.reset(new (std::nothrow) uint8_t[PCIE_BLOCK_BYTES]);
    return receiveBlock != nullptr;
}

void PCIEFrameFifo::Free() {
    FreeFrameMemory(buffer);
    buffer = end = readPos = writePos = nullptr;
    receiveBlock.reset();
    takeBlock.reset();
    size = 0;
    std::lock_guard<std::mutex> lock(mutex);
    validLen = 0;
}

uint32_t PCIEFrameFifo::GetValidLen() {
    std::lock_guard<std::mutex> lock(mutex);
    return validLen;
}

bool PCIEFrameFifo::Put(const uint8_t* data, uint32_t n) {
    if (buffer == nullptr || data == nullptr || n != PCIE_BLOCK_BYTES) return false;
    if (GetValidLen() + uint64_t{n} > size) return false;  // the reader has not taken the oldest block yet
    std::memcpy(writePos, data, n);
    writePos += n;
    if (writePos == end) writePos = buffer;
    std::lock_guard<std::mutex> lock(mutex);
    validLen += n;
    return true;
}

uint32_t PCIEFrameFifo::Get(uint8_t* destination, uint32_t* n) {
    if (n != nullptr) *n = 0;
    if (buffer == nullptr || destination == nullptr || GetValidLen() < PCIE_BLOCK_BYTES) return 0;
    std::memcpy(destination, readPos, PCIE_BLOCK_BYTES);
    readPos += PCIE_BLOCK_BYTES;
    if (readPos == end) readPos = buffer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        validLen -= PCIE_BLOCK_BYTES;
    }
    if (n != nullptr) *n = PCIE_BLOCK_BYTES;
    return PCIE_BLOCK_BYTES;
}
