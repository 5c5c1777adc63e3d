// One cooled DDR camera of the 1920 x 1080 (4028, 4029) or 4656 x 3522
// (4038, 4039) family on the simulated bus, driven through the C API
// (test::CameraApiFixture); the simulated camera's registers and request log
// and the camera object behind the handle stay reachable.
#pragma once

#include <string>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace cooledk94 {

using Bytes = std::vector<uint8_t>;
using test::Picture;
using test::Region;

constexpr uint8_t SENSOR_WRITE = 0xB8;
constexpr uint8_t FPGA_WRITE = 0xB9;
constexpr uint16_t VMAX = 22, HMAX = 26, AMPV = 8;

inline std::string typeName(const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); }

// One camera of the type the test is instantiated with, opened.
class CooledDdr : public test::CameraApiFixture, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = 12;
        ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    }

    // The AMPV window: FPGA 16/17 then 14/15 (start), 12/13 then 9/10 (end).
    uint32_t ampvStart() const { return fpga(16, 2) << 16 | fpga(14, 2); }
    uint32_t ampvEnd() const { return fpga(12, 2) << 16 | fpga(9, 2); }

    // The camera object of the open camera, as its class.
    template <typename T>
    T* camera() const {
        return dynamic_cast<T*>(record().qcam.get());
    }

    // FPGA registers as the camera holds them, high byte first.
    uint32_t fpga(uint16_t first, int bytes = 1) const { return simcam->registers().fpgaValue(first, bytes); }

    // The FPGA writes of one register since the log was cleared, in order.
    std::vector<uint16_t> fpgaWrites(uint16_t reg) const {
        std::vector<uint16_t> values;
        for (const sim::LogEntry& e : controls(FPGA_WRITE)) {
            if (e.index == reg) values.push_back(e.value);
        }
        return values;
    }
};

}  // namespace cooledk94
