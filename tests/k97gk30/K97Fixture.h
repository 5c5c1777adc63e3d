// The cooled 5544 x 3684 cameras (types 4044 mono, 4045 colour) through the
// C API, with their class and the simulated camera's registers and request
// log at hand.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cameras/usb3/ZRVG3K97BASE.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/Wait.h"

namespace k97test {

constexpr uint32_t MONO = 4044, COLOUR = 4045;
constexpr uint16_t BANK = 0x81;
constexpr uint8_t SENSOR_WRITE = 0xB8, FPGA_WRITE = 0xB9;
constexpr uint16_t GATE = 0;  // sensor register 0

using Write = std::pair<uint16_t, uint16_t>;  // (register, value)

class K97Test : public test::CameraApiFixture {
protected:
    // Opened and initialised in the stream mode given; the log starts empty.
    // The switch to live cancels an exposure, after which the camera pauses
    // 2 s before the next start: on a fast clock.
    void openIn(uint32_t type, uint8_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(type));
        platform::clock::setScale(50);
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        ASSERT_TRUE(test::waitFor([&] { return camera().StartPauseLeftMs() == 0; }, test::CAMERA_PATIENCE_MS));
        platform::clock::setScale(1);
        ASSERT_EQ(InitZORVEX(h), 0u);
        device->log().clear();
        significantBits = 12;
    }

    ZRVG3K97BASE& camera() const { return *dynamic_cast<ZRVG3K97BASE*>(record().qcam.load()); }

    // Runs UpdateParameters through the API: the gain moved and set back (the
    // gain set again at its reading is no change and sends nothing).
    void update() const {
        const double gain = GetZORVEXParam(h, CONTROL_GAIN);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, gain > 0 ? gain - 1 : gain + 1), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, gain), 0u);
    }

    // A sensor register pair as the camera holds it (low byte first).
    uint32_t sensor16(uint16_t reg) const { return simcam->registers().sensorValue(BANK, reg, 2); }
    uint32_t fpga(uint16_t first, int bytes = 1) const { return simcam->registers().fpgaValue(first, bytes); }

    // Writes of one request since the log was cleared, with their times.
    std::vector<Write> writes(uint8_t request) const {
        std::vector<Write> out;
        for (const sim::LogEntry& e : controls(request)) {
            out.emplace_back(e.index, request == FPGA_WRITE ? e.value : (e.data.empty() ? 0 : e.data[0]));
        }
        return out;
    }
};

}  // namespace k97test
