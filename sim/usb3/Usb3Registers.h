// The register state of a simulated USB3 camera as the host programmed it:
// the FPGA's two register files, the sensor registers by (wValue, address),
// and the firmware's own bytes (depth flag, clock, amplifier, standby).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

struct Usb3Registers {
    std::array<uint8_t, 256> fpga{};     // request 0xB9
    std::array<uint8_t, 256> fpgaAux{};  // request 0xBD
    std::map<uint32_t, uint8_t> sensor;  // key: wValue << 16 | address
    // Sensors whose registers hold 16 bits (two data bytes, low first).
    std::map<uint32_t, uint16_t> sensorWords;  // key: wValue << 16 | address
    uint8_t depthFlag = 0;               // request 0xD1: 1 = 16-bit samples
    uint8_t clockByte = 0;               // request 0xC8
    uint8_t amplifier = 0;               // request 0xF1
    bool standby = false;                // the sensor sleeps (no frames)
    // Firmware command blocks (request 0xD1 of a family that takes them), the
    // last of each kind by its first byte.
    std::map<uint8_t, std::vector<uint8_t>> commands;

    uint8_t sensorByte(uint16_t bank, uint16_t address) const {
        auto it = sensor.find(uint32_t(bank) << 16 | address);
        return it != sensor.end() ? it->second : 0;
    }
    // `bytes` consecutive sensor registers read low byte first.
    uint32_t sensorValue(uint16_t bank, uint16_t first, int bytes) const {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | sensorByte(bank, static_cast<uint16_t>(first + i));
        return v;
    }
    // `bytes` consecutive FPGA registers read high byte first.
    uint32_t fpgaValue(uint16_t first, int bytes) const {
        uint32_t v = 0;
        for (int i = 0; i < bytes && first + i < int(fpga.size()); ++i) v = v << 8 | fpga[first + i];
        return v;
    }
    void setSensor(uint16_t bank, uint16_t address, uint8_t value) { sensor[uint32_t(bank) << 16 | address] = value; }
    uint16_t sensorWord(uint16_t bank, uint16_t address) const {
        auto it = sensorWords.find(uint32_t(bank) << 16 | address);
        return it != sensorWords.end() ? it->second : 0;
    }
};

}  // namespace sim
