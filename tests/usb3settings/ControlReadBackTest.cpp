// Every USB3 camera through the C API, in both stream modes: each control
// it offers with a range takes the range's minimum and maximum and reads
// them back as set (a value kept for the other stream mode reads back as
// kept). CONTROL_DDR switches the frame memory and reads its fill level:
// the camera's level in live video, 0 for single frames.
#include <string>
#include <vector>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

// The controls SetZORVEXParam sets that have a reading.
const uint32_t READ_BACK[] = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED,    CONTROL_WBBLUE,
                              CONTROL_WBGREEN,    CONTROL_GAMMA,    CONTROL_GAIN,     CONTROL_OFFSET,
                              CONTROL_EXPOSETIME, CONTROL_SPEED,    CONTROL_BITSMODE, CONTROL_USBTRAFFIC,
                              CONTROL_COOLER,     CONTROL_AMPV,     CONTROL_DDR};

// A DDR fill level no switch value reads as.
constexpr uint32_t DDR_LEVEL = 0x012345;

class ControlsReadBack : public RegionTable {
protected:
    // Every ranged control at both ends of its range, in the mode in force.
    void expectRangeEndsReadBack(const char* mode, bool live) {
        SCOPED_TRACE(mode);
        for (uint32_t control : READ_BACK) {
            double min = 0, max = 0, step = 0;
            if (IsZORVEXControlAvailable(h, control) != 0 ||
                GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0) {
                continue;
            }
            for (double value : {min, max}) {
                EXPECT_EQ(SetZORVEXParam(h, control, value), 0u) << "control " << control << " = " << value;
                const double expected = control != CONTROL_DDR ? value : live ? DDR_LEVEL : 0;
                EXPECT_EQ(reading(control), expected) << "control " << control << " = " << value;
            }
        }
    }

    // The control's reading while the camera's DDR holds DDR_LEVEL.
    double reading(uint32_t control) {
        if (control != CONTROL_DDR) return GetZORVEXParam(h, control);
        sim::Usb3Camera::DdrFaults level;
        level.levelFixed = DDR_LEVEL;
        simcam->setDdrFaults(level);
        const double read = GetZORVEXParam(h, control);
        simcam->setDdrFaults({});
        return read;
    }
};

TEST_P(ControlsReadBack, RangeEndsInEachMode) {
    ASSERT_NO_FATAL_FAILURE(open());
    // Setters of the cooled cameras pause for their commands; no frame is read.
    platform::clock::setScale(20);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(expectRangeEndsReadBack("single-frame mode", false));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(expectRangeEndsReadBack("live mode", true));
}

INSTANTIATE_TEST_SUITE_P(Usb3, ControlsReadBack, ::testing::ValuesIn(usb3Rows(USB3_FRAME_TYPES)), usb3RowName);

}  // namespace
