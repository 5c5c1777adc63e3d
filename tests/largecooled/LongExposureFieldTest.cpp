// Exposures past 2^31 us reach the camera whole: block A3 carries the
// exposure as a 32-bit unsigned count of microseconds, big-endian, and the
// large cooled models offer up to an hour. No exposure is started.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

struct ExposureRow {
    const char* name;
    uint32_t type;
};

const ExposureRow EXPOSURE_ROWS[] = {
    {"K42M", 4063}, {"TaloM", 4066}, {"K23C", 4069}, {"K82C", 4070}, {"K99M", 4079}, {"K54C", 4078},
    {"K48", 4071},  {"K88", 4072},   {"K93", 4056},  {"K93PRO", 4073}, {"K39", 4055}, {"K36", 4064},
    {"K58", 4060},  {"K65", 4054},   {"K83", 4059},
};

class CooledExposureFieldLargeSensor : public LargeCooled, public ::testing::WithParamInterface<ExposureRow> {
protected:
    // The four value bytes of the last A3 block.
    std::vector<uint8_t> lastExposure() const {
        std::vector<uint8_t> out;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (e.data.size() >= 5 && e.data[0] == 0xA3) out.assign(e.data.begin() + 1, e.data.begin() + 5);
        }
        return out;
    }
};

// 50 minutes (3,000,000,000 us = 0xB2D05E00) and the longest offered
// exposure, an hour (0xD693A400).
TEST_P(CooledExposureFieldLargeSensor, LongestExposuresReachTheCameraWhole) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type, "0123"));
    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &lo, &hi, &step), 0u);
    ASSERT_EQ(hi, 3.6e9);
    const std::pair<double, std::vector<uint8_t>> rows[] = {{3e9, {0xB2, 0xD0, 0x5E, 0x00}},
                                                            {3.6e9, {0xD6, 0x93, 0xA4, 0x00}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, row.first), 0u);
        EXPECT_EQ(lastExposure(), row.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CooledExposureFieldLargeSensor, ::testing::ValuesIn(EXPOSURE_ROWS),
                         [](const ::testing::TestParamInfo<ExposureRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
