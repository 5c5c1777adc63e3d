// One cooled camera of the FPGA-timed sensor families through the C API
// (test::CameraApiFixture), with a look at its class and at what the
// simulated camera received: FPGA writes in order, sensor writes by address.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace cooledddr {

using test::Picture;
using test::Region;
using Writes = std::vector<std::pair<uint16_t, uint16_t>>;  // (register, value)

class CooledCamera : public test::CameraApiFixture {
protected:
    // Opens the one plugged camera of the type; its id must begin with `prefix`.
    void openCamera(uint32_t type, const std::string& prefix) {
        ASSERT_NO_FATAL_FAILURE(open(type, "0123"));
        ASSERT_EQ(std::string(id).rfind(prefix, 0), 0u) << id;
    }

    // The opened camera's class.
    template <class T>
    T* camera() const {
        T* c = dynamic_cast<T*>(record().qcam.get());
        EXPECT_NE(c, nullptr);
        return c;
    }

    // FPGA register writes (0xB9) since the log was cleared.
    Writes fpgaWrites() const {
        Writes out;
        for (const sim::LogEntry& e : controls(0xB9)) out.emplace_back(e.index, e.value);
        return out;
    }

    // Sensor writes (0xB8) to one address since the log was cleared.
    std::vector<sim::LogEntry> sensorWrites(uint16_t address) const {
        std::vector<sim::LogEntry> out;
        for (const sim::LogEntry& e : controls(0xB8)) {
            if (e.index == address) out.push_back(e);
        }
        return out;
    }

    uint8_t fpga(uint16_t reg) const { return simcam->registers().fpga[reg]; }
    // `bytes` FPGA registers read high byte first, from the first listed.
    uint32_t fpgaWord(std::initializer_list<uint16_t> regs) const {
        const sim::Usb3Registers r = simcam->registers();
        uint32_t v = 0;
        for (uint16_t reg : regs) v = v << 8 | r.fpga[reg];
        return v;
    }
    uint32_t sensor(uint16_t first, int bytes) const { return simcam->registers().sensorValue(0, first, bytes); }
};

}  // namespace cooledddr
