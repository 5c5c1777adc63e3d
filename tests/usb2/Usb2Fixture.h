// A USB2 CMOS camera driven through the C API (test::CameraApiFixture), with
// what its simulated camera was sent: sensor register writes in order, the
// long-exposure blocks, the guide requests.
#pragma once

#include <cstdint>
#include <vector>

#include "cameras/usb2/ZRVG2LBASE.h"
#include "tests/support/CameraApiFixture.h"

namespace usb2test {

using test::Picture;
using test::Region;

constexpr uint8_t SENSOR_WRITE = 0xBB;
constexpr uint8_t LONG_EXPOSURE = 0xC1;

class Usb2Fixture : public test::CameraApiFixture {
protected:
    struct RegWrite {
        uint16_t reg, value;
    };
    // Sensor register writes since the log was cleared.
    std::vector<RegWrite> writes() const {
        std::vector<RegWrite> out;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            if (e.data.size() >= 2) out.push_back({e.index, static_cast<uint16_t>(e.data[0] << 8 | e.data[1])});
        }
        return out;
    }
    // The last value written to a register (-1: none).
    int32_t lastWrite(uint16_t reg) const {
        int32_t v = -1;
        for (const RegWrite& w : writes()) {
            if (w.reg == reg) v = w.value;
        }
        return v;
    }
    // The data of the last long-exposure block (empty: none).
    std::vector<uint8_t> lastLongExposure() const {
        const std::vector<sim::LogEntry> blocks = controls(LONG_EXPOSURE);
        return blocks.empty() ? std::vector<uint8_t>() : blocks.back().data;
    }
};

}  // namespace usb2test
