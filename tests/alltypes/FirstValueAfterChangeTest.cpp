// The first value of a control sent after a change of region, bin mode,
// depth, focus strip or stream mode (set, or switched by a start) goes to
// the camera, even the one in force: some cameras work a control's
// registers out from those. Before the change the same value is held and
// sends nothing. Judged by the camera's request log: the gain's write, on a
// USB 3 and a USB 2 camera whose gain setter writes the sensor at once.
#include <cmath>

#include "sim/usb2/Usb2Wire.h"
#include "sim/usb3/Usb3Wire.h"
#include "tests/support/CameraApiFixture.h"

namespace {

// The write that carries the gain.
struct GainWrite {
    uint8_t request;
    uint16_t wValue, wIndex;
};
// The 1920 x 1200 sensor's gain register 4 in its bank 4.
constexpr GainWrite K28_GAIN{sim::usb3wire::kSensorWrite, 4, 4};
// The 1280 x 1024 guide camera's gain register 0x35.
constexpr GainWrite G2_GAIN{sim::usb2wire::kSensorWrite, 0, 0x35};

void newRegion(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXResolution(h, 8, 8, 320, 240), 0u); }
void newBin(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXBinMode(h, 2, 2), 0u); }
// The first depth set since the init is taken, also the one in force.
void depth8(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXBitsMode(h, 8), 0u); }
void depth16(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXBitsMode(h, 16), 0u); }
void focusStrip(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXFocusSetting(h, 0, 200), 0u); }
void liveMode(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u); }
void singleMode(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u); }
// Starts in the other stream mode than the one set: the start takes its own
// (live video beside the setter runs under the thread sanitizer too).
void singleStart(zorvex_handle* h, sim::SimDevice&) {
    const uint32_t started = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
}
void liveStart(zorvex_handle* h, sim::SimDevice&) { EXPECT_EQ(BeginZORVEXLive(h), 0u); }
// A start whose switch of stream mode fails part way, the camera answering
// nothing: what the camera holds is not known.
void failedSingleStart(zorvex_handle* h, sim::SimDevice& device) {
    device.faults().failControl(sim::FaultPlan::kAny, 1 << 30);
    device.faults().failBulk(sim::FaultPlan::kAny, 1 << 30);
    const uint32_t started = ExpZORVEXSingleFrame(h);
    device.faults().clear();
    EXPECT_TRUE(started != 0 && started != ZORVEX_READ_DIRECTLY) << started;
}

struct GeometryChange {
    const char* name;
    uint32_t type;
    GainWrite gain;
    uint8_t mode;  // the stream mode set before the gain
    void (*change)(zorvex_handle*, sim::SimDevice&);
};

void PrintTo(const GeometryChange& c, std::ostream* os) { *os << c.type << " " << c.name; }

const GeometryChange GEOMETRY_CHANGES[] = {
    {"K28MRegion", 4001, K28_GAIN, ZORVEX_STREAM_SINGLE, newRegion},
    {"K28MBin", 4001, K28_GAIN, ZORVEX_STREAM_SINGLE, newBin},
    {"K28MDepth", 4001, K28_GAIN, ZORVEX_STREAM_SINGLE, depth16},
    {"K28MFocusStrip", 4001, K28_GAIN, ZORVEX_STREAM_LIVE, focusStrip},
    {"K28MStreamMode", 4001, K28_GAIN, ZORVEX_STREAM_SINGLE, liveMode},
    {"K28MSingleStartInLiveMode", 4001, K28_GAIN, ZORVEX_STREAM_LIVE, singleStart},
    {"K28MLiveStartInSingleModeThreaded", 4001, K28_GAIN, ZORVEX_STREAM_SINGLE, liveStart},
    {"G2Region", 3001, G2_GAIN, ZORVEX_STREAM_SINGLE, newRegion},
    {"G2Bin", 3001, G2_GAIN, ZORVEX_STREAM_SINGLE, newBin},
    {"G2Depth", 3001, G2_GAIN, ZORVEX_STREAM_SINGLE, depth8},
    {"G2StreamMode", 3001, G2_GAIN, ZORVEX_STREAM_LIVE, singleMode},
    {"G2SingleStartInLiveMode", 3001, G2_GAIN, ZORVEX_STREAM_LIVE, singleStart},
    {"G2LiveStartInSingleModeThreaded", 3001, G2_GAIN, ZORVEX_STREAM_SINGLE, liveStart},
    {"G2FailedSingleStartInLiveMode", 3001, G2_GAIN, ZORVEX_STREAM_LIVE, failedSingleStart},
};

class FirstValueAfterChange : public test::CameraApiFixture,
                              public ::testing::WithParamInterface<GeometryChange> {
protected:
    // The gain writes the camera received since the log was cleared.
    size_t gainWrites() const {
        const GainWrite& g = GetParam().gain;
        size_t n = 0;
        for (const sim::LogEntry& e : controls(g.request)) {
            if ((e.requestType & 0x80) == 0 && e.value == g.wValue && e.index == g.wIndex) ++n;
        }
        return n;
    }
};

TEST_P(FirstValueAfterChange, GoesToTheCamera) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXStreamMode(h, GetParam().mode), 0u);
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    const double mid = std::floor((min + max) / 2);
    const double gain = mid == GetZORVEXParam(h, CONTROL_GAIN) ? mid + 1 : mid;
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, gain), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, gain), 0u);
    ASSERT_EQ(gainWrites(), 0u) << "the gain in force was sent again before the change";
    GetParam().change(h, *device);
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, gain), 0u);
    EXPECT_GT(gainWrites(), 0u) << "the gain sent first after the change did not reach the camera";
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), gain);
}

INSTANTIATE_TEST_SUITE_P(Changes, FirstValueAfterChange, ::testing::ValuesIn(GEOMETRY_CHANGES),
                         [](const ::testing::TestParamInfo<GeometryChange>& info) { return info.param.name; });

}  // namespace
