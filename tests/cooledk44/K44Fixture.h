// The cooled 4968 x 3378 camera (type 4041) through the C API, with its
// class and the simulated camera's request log at hand.
#pragma once

#include <utility>
#include <vector>

#include "cameras/usb3/ZRVG3K44BASE.h"
#include "tests/support/CameraApiFixture.h"

namespace k44test {

constexpr uint32_t K44_TYPE = 4041;
constexpr uint8_t SENSOR_WRITE = 0xB8, FPGA_WRITE = 0xB9, DDR_LEVEL = 0xBC;
constexpr uint32_t LIVE_W = 4936, LIVE_H = 3286;     // the live image
constexpr uint32_t SENSOR_W = 4968, SENSOR_H = 3378;  // a single shot
constexpr uint32_t LEFT = 4, TOP = 82;               // the live image on the sensor

using Writes = std::vector<std::pair<uint16_t, uint16_t>>;  // (register, value)

class K44Test : public test::CameraApiFixture {
protected:
    // Opened and initialised in the stream mode given (SetZORVEXStreamMode
    // before InitZORVEX: the two modes have different images).
    void openIn(uint8_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(K44_TYPE));
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        device->log().clear();
        significantBits = 12;
    }

    ZRVG3K44BASE& camera() const { return *dynamic_cast<ZRVG3K44BASE*>(record().qcam.load()); }

    // FPGA writes (register, value) and sensor writes (register, byte)
    // since the log was cleared.
    Writes fpgaWrites() const { return writesOf(FPGA_WRITE); }
    Writes sensorWrites() const { return writesOf(SENSOR_WRITE); }

    // The value last written to an FPGA register (-1: none).
    int lastFpga(uint16_t reg) const {
        int v = -1;
        for (const auto& w : fpgaWrites()) {
            if (w.first == reg) v = w.second;
        }
        return v;
    }

private:
    Writes writesOf(uint8_t request) const {
        Writes out;
        for (const sim::LogEntry& e : controls(request)) {
            out.emplace_back(e.index, request == FPGA_WRITE ? e.value : (e.data.empty() ? 0 : e.data[0]));
        }
        return out;
    }
};

}  // namespace k44test
