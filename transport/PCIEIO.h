// PCIe frame input: the reading thread that moves 15 MiB blocks from a PCIe
// camera's DDR into its block FIFO during live video, the I/O thread's side
// of that FIFO, the camera's DDR level, and the direct single-frame read.
// Every call takes the camera handle (a ZRVPCIEHANDLE); a handle without a
// record answers failure.
#pragma once

#include <atomic>
#include <cstdint>

// A frame starts at a block boundary with this head (16 bytes, the rest not
// examined); the tail follows its image bytes directly.
constexpr uint32_t PCIE_PATTERN_BYTES = 8;
constexpr uint8_t PCIE_HEAD_PATTERN[PCIE_PATTERN_BYTES] = {0x44, 0x44, 0x55, 0x55, 0x22, 0xDD, 0x11, 0xEE};
constexpr uint8_t PCIE_TAIL_PATTERN[PCIE_PATTERN_BYTES] = {0x22, 0xDD, 0x11, 0xEE, 0x77, 0x77, 0x66, 0x66};

// Takes one block from the FIFO when one is held (true); else *length = 0,
// sleeps 2 ms and answers false. Run by the I/O thread.
bool QPCIEReadForData(void* handle, uint8_t* destination, uint32_t* length);
// Starts the detached reading thread; false when the handle has no record or
// no thread could be made. The record reads as running from here on, so a
// stop that comes before the thread runs still waits for it.
bool StartPCIEThread(void* handle);
void PCIEThread(void* handle);
// Bytes waiting in the camera's DDR (32-bit: wraps at 512 MiB).
uint32_t GetPCIESingleDDRNumber(void* handle);
// Prepares the record for a single frame of x * y pixels of depth bits;
// -1 for a handle without a record or a frame over 2 GiB.
int32_t InitSyncQCamSingle(void* handle, int32_t x, int32_t y, int32_t depth);
// Reads one frame straight into destination, which holds frameLen bytes plus
// one block. Image bytes are counted from the head block on (the head itself
// and blocks skipped before it do not count); the read is complete when they
// reach `expected` and cover the frame and its tail. A stop flag of 1 ends it
// with false after the next receive. False at once while the camera's live
// video threads run (they read the card).
bool QPCIEReadForDatasingle(void* handle, uint8_t* destination, uint32_t expected, const std::atomic<uint8_t>* stop);

// Live blocks the reading thread dropped (process-wide, only for the log and tests).
uint32_t PcieFifoFullDrops();    // the FIFO held no room for a whole block
uint32_t PcieShortBlockDrops();  // the receive brought less than a whole block

// Logs the first 272 bytes of a head block in 17 lines of 16 between the
// two marker lines, each line starting with `prefix`.
void PCIEDumpHead(const char* prefix, const uint8_t* block, uint32_t length);
