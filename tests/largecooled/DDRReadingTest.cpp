// CONTROL_DDR on the large cooled cameras: its reading is the DDR's fill
// level in live mode, as the class reads it from the camera (its units, or
// bytes on ZRVK65), and 0 for single frames whatever the DDR holds;
// ZRVK42C's family and the later models read 0 in either mode. Setting it
// still switches the DDR (block A9, or FPGA 30 where the class writes the
// register), and the reading stays the level.
#include "LargeCooledFixture.h"

namespace largecooled {
namespace {

// What the camera answers for its level, in its own encoding.
constexpr uint32_t HELD_LEVEL = 0x1234;

struct DDRReadingRow {
    const char* name;
    uint32_t type;
    double live;  // the reading in live mode while the camera holds HELD_LEVEL
};
void PrintTo(const DDRReadingRow& r, std::ostream* os) { *os << r.name; }

class DDRReadingLargeSensor : public LargeCooled, public ::testing::WithParamInterface<DDRReadingRow> {
protected:
    // Switch-ons the camera received since the log was cleared.
    size_t switchedOn() const {
        size_t n = 0;
        for (const sim::LogEntry& e : controls(0xD1)) n += e.data.size() > 1 && e.data[0] == 0xA9 && e.data[1] != 0;
        for (const sim::LogEntry& e : controls(0xB9)) n += e.index == 30 && e.value == 1;
        return n;
    }

    // CONTROL_DDR reads `expected`, also once the switch is set on (which
    // reaches the camera).
    void expectReading(double expected) {
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), expected);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 1), 0u);
        EXPECT_GT(switchedOn(), 0u) << "the switch reached no camera";
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), expected);
    }
};

TEST_P(DDRReadingLargeSensor, FillLevelLiveZeroForSingleFrames) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type, "0123"));
    ASSERT_EQ(IsZORVEXControlAvailable(h, CONTROL_DDR), 0u);
    sim::Usb3Camera::DdrFaults held;
    held.levelFixed = HELD_LEVEL;
    simcam->setDdrFaults(held);
    {
        SCOPED_TRACE("live video");
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
        ASSERT_NO_FATAL_FAILURE(expectReading(GetParam().live));
    }
    SCOPED_TRACE("single frames");
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectReading(0));
}

// One of each reading: the 3-byte count (ZRVK35, ZRVK36, the lane classes),
// bytes (ZRVK65), the 9600- and 14304-column families' encoding (ZRVK42M,
// the TALO family), and the later models' base reading.
const DDRReadingRow DDR_READING_ROWS[] = {
    {"K35", 4057, HELD_LEVEL},       {"K36", 4064, HELD_LEVEL},  {"K39", 4055, HELD_LEVEL},
    {"K65", 4054, HELD_LEVEL * 512}, {"K42M", 4063, HELD_LEVEL}, {"K58MTalo", 4066, HELD_LEVEL},
    {"K48", 4071, 0},                {"K23C", 4069, 0},
};
INSTANTIATE_TEST_SUITE_P(Types, DDRReadingLargeSensor, ::testing::ValuesIn(DDR_READING_ROWS),
                         [](const ::testing::TestParamInfo<DDRReadingRow>& info) { return info.param.name; });

}  // namespace
}  // namespace largecooled
