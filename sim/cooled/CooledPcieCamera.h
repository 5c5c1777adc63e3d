// The large cooled cameras behind the simulated PCIe card: the firmware of
// the USB models (command blocks on request 0xD1, FPGA writes on 0xB9)
// answers through the tunnel. The DDR is the card's: a single shot (A6 in
// single-frame mode) lands one exposure later as the frame's whole blocks,
// the head at the first block's start, the frame from byte 16 and the tail
// right after it; in live mode a frame follows every exposure time while
// fewer than two blocks wait. The frame is the USB models' (counter in
// bytes 0..3, the GPS header at byte 4 while FPGA 142 is 1, 16-bit samples
// big-endian). The host's register polls move the firmware's clock on. The
// cooler answers as the USB models' does (requests 0xF2 to 0xF4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/bus/PcieCamera.h"
#include "sim/bus/SimDevice.h"

namespace sim {

// A register write the firmware saw: request, wValue, wIndex, first data byte.
struct CooledPcieWrite {
    uint8_t request;
    uint16_t value, index;
    uint8_t data;
};

// What the firmware saw, for tests: of the 0xD1 blocks and the other OUT
// requests the newest KeptRecord::kKept each, and how many came in all.
struct CooledPcieRecord {
    std::vector<std::vector<uint8_t>> blocks;  // the 0xD1 blocks in order
    std::vector<CooledPcieWrite> writes;       // the other OUT requests in order
    size_t blockCount = 0, writeCount = 0;
    std::map<uint16_t, uint8_t> fpga;          // last value of each FPGA register
    uint32_t shots = 0;                        // single shots put in the DDR
    uint32_t framesMade = 0;                   // since the last frame-counter reset
};

// Plugs a card with one cooled camera (product 0xC603, 0xC414 or 0x4043;
// the colour flag of its identification as given). Null for another product.
std::shared_ptr<SimDevice> plugCooledPcieCamera(uint16_t productId, bool colour, const std::vector<uint8_t>& serial);
// The firmware's record of the camera plugged on `card`; empty for another device.
CooledPcieRecord cooledPcieRecord(const SimDevice& card);

}  // namespace sim
