// Every large cooled type, over USB and behind the PCIe card, in each
// stream mode after an init in it: every control it offers that
// SetZORVEXParam sets takes the minimum and the maximum of the range it
// reports in that mode and reads them back as set; the GPS header switch
// reads back as set; the frame-memory switch takes both ends (its reading is
// the DDR's fill level, DDRReadingTest); the cooler's power, where offered,
// has a range whose ends it takes; a control it does not offer, whose every
// value SetZORVEXParam refuses, has no range. The speed of live video, set
// while single frames run, reads back as kept after a switch to live video,
// which sends it.
#include <vector>

#include "CooledTypes.h"

namespace largecooled {
namespace {

// The controls whose reading is the value set. The cooler's power setting
// has another reading (the power in use).
const uint32_t READ_BACK[] = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED,      CONTROL_WBBLUE,
                              CONTROL_WBGREEN,    CONTROL_GAMMA,    CONTROL_GAIN,       CONTROL_OFFSET,
                              CONTROL_EXPOSETIME, CONTROL_SPEED,    CONTROL_BITSMODE,   CONTROL_USBTRAFFIC,
                              CONTROL_COOLER};

// Past the last control id.
constexpr uint32_t CONTROL_IDS = 64;

class ControlReadBackLargeSensor : public CooledTypeCapture {
protected:
    void SetUp() override {
        CooledTypeCapture::SetUp();
        // Setters pause for their commands; no frame is read here.
        platform::clock::setScale(20);
    }

    struct Range {
        double min = 0, max = 0, step = 0;
    };
    bool range(uint32_t control, Range* r) {
        return GetZORVEXParamMinMaxStep(h, control, &r->min, &r->max, &r->step) == 0 && r->min <= r->max;
    }

    void expectReadBack(uint32_t control, double value) {
        SCOPED_TRACE(testing::Message() << "control " << control << " = " << value);
        ASSERT_EQ(SetZORVEXParam(h, control, value), 0u);
        EXPECT_EQ(GetZORVEXParam(h, control), value);
    }

    // The speed in the last block A1 the camera received (-1: none).
    int lastSpeedSent() const {
        std::vector<uint8_t> a1;
        if (row().pcieProduct != 0) {
            for (const std::vector<uint8_t>& b : sim::cooledPcieRecord(*device).blocks) {
                if (b.size() > 1 && b[0] == 0xA1) a1 = b;
            }
        } else {
            for (const sim::LogEntry& e : controls(0xD1)) {
                if (e.data.size() > 1 && e.data[0] == 0xA1) a1 = e.data;
            }
        }
        return a1.empty() ? -1 : a1[1];
    }

    void everyRangeEnd() {
        for (uint32_t control = 0; control < CONTROL_IDS; ++control) {
            Range r;
            if (offered(control)) continue;
            EXPECT_FALSE(range(control, &r)) << "control " << control << " not offered";
        }
        int ranged = 0;
        for (uint32_t control : READ_BACK) {
            Range r;
            if (!offered(control) || !range(control, &r)) continue;
            ++ranged;
            expectReadBack(control, r.min);
            expectReadBack(control, r.max);
        }
        EXPECT_GT(ranged, 0);
        if (offered(CAM_GPSON)) {
            expectReadBack(CAM_GPSON, 1);
            expectReadBack(CAM_GPSON, 0);
        }
        Range pwm;
        if (offered(CONTROL_COOLPWMSET)) {
            ASSERT_TRUE(range(CONTROL_COOLPWMSET, &pwm)) << "the cooler's power is offered without a range";
            EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, pwm.min), 0u);
            EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, pwm.max), 0u);
        }
        Range ddr;
        if (offered(CONTROL_DDR)) {
            ASSERT_TRUE(range(CONTROL_DDR, &ddr)) << "the frame memory's switch is offered without a range";
            EXPECT_EQ(SetZORVEXParam(h, CONTROL_DDR, ddr.min), 0u);
            EXPECT_EQ(SetZORVEXParam(h, CONTROL_DDR, ddr.max), 0u);
        }
    }
};

TEST_P(ControlReadBackLargeSensor, RangeEndsReadBackInEachMode) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_SINGLE));
    {
        SCOPED_TRACE("single frames");
        ASSERT_NO_FATAL_FAILURE(everyRangeEnd());
    }
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    {
        SCOPED_TRACE("live video");
        ASSERT_NO_FATAL_FAILURE(everyRangeEnd());
    }
}

TEST_P(ControlReadBackLargeSensor, SpeedSetForLiveVideoIsKept) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_SINGLE));
    Range r;
    if (!offered(CONTROL_SPEED) || !range(CONTROL_SPEED, &r)) GTEST_SKIP() << "no speed";
    ASSERT_GT(r.max, r.min);
    expectReadBack(CONTROL_SPEED, r.max);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_SPEED), r.max);
    EXPECT_EQ(lastSpeedSent(), int(r.max));
}

INSTANTIATE_TEST_SUITE_P(Types, ControlReadBackLargeSensor, ::testing::ValuesIn(COOLED_TYPES), cooledTypeName);

}  // namespace
}  // namespace largecooled
