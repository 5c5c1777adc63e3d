// The 1952 x 1237 colour camera whose product has no stream format, through
// the C API: it opens although its first set-up stops at the traffic step,
// reports its controls, takes regions and depths, and its frame exports
// fail with the caller's buffer untouched.
#include "sdk/ZRVBASE.h"
#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

constexpr uint32_t K63C = 4031;

class K63CCapture : public SensorCapture {
protected:
    void SetUp() override {
        SensorCapture::SetUp();
        ASSERT_NO_FATAL_FAILURE(openCamera(K63C, "ZRVG3K63C-"));
    }
    const ZRVBASE& model() const { return *record().qcam.load(); }
};

// The failed first set-up is only logged: the camera is open and usable.
TEST_F(K63CCapture, OpensAndReportsItsControls) {
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|InitZORVEX|Camera Class: InitChipRegs ret=-1"));
    char model[ZORVEX_ID_LENGTH] = {};
    ASSERT_EQ(GetZORVEXModel(record().id, model), 0u);
    EXPECT_STREQ(model, "ZRVG3K63C");

    struct Available {
        uint32_t control, answer;
    };
    for (const Available& a : {Available{CONTROL_GAIN, 0}, Available{CONTROL_EXPOSETIME, 0},
                               Available{CONTROL_USBTRAFFIC, 0}, Available{CAM_ISCOLOR, 0},
                               Available{CAM_BAYERTYPE, 4}, Available{CONTROL_OFFSET, ZORVEX_ERROR},
                               Available{CAM_BITS16, ZORVEX_ERROR}, Available{CONTROL_COOLER, ZORVEX_ERROR}}) {
        EXPECT_EQ(IsZORVEXControlAvailable(h, a.control), a.answer) << a.control;
    }
    struct Limits {
        uint32_t control;
        double min, max, step;
    };
    for (const Limits& l : {Limits{CONTROL_GAIN, 0, 100, 1}, Limits{CONTROL_EXPOSETIME, 1, 3.6e9, 1}}) {
        double min = 7, max = 7, step = 7;
        EXPECT_EQ(GetZORVEXParamMinMaxStep(h, l.control, &min, &max, &step), 0u);
        EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({l.min, l.max, l.step})) << l.control;
    }
    // The depth and the USB traffic take no value: no range, and each end of
    // the range they had is refused.
    for (uint32_t control : {CONTROL_BITSMODE, CONTROL_USBTRAFFIC}) {
        double min = 7, max = 7, step = 7;
        EXPECT_EQ(GetZORVEXParamMinMaxStep(h, control, &min, &max, &step), ZORVEX_ERROR) << control;
        for (double value : {control == CONTROL_BITSMODE ? 8.0 : 0.0, control == CONTROL_BITSMODE ? 12.0 : 255.0}) {
            EXPECT_EQ(SetZORVEXParam(h, control, value), ZORVEX_ERROR) << control << " " << value;
        }
    }

    // The exposure setter accepts and keeps 20000 us.
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5e6), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 20000.0);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 50), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), 50.0);
}

// Live frame sizes follow the request's size; a request below 320 x 240
// keeps the frame; single frames are the whole 3096 x 2095 readout.
TEST_F(K63CCapture, RegionsAndDepths) {
    struct Row {
        uint8_t mode;
        Region region;
        uint32_t answer, outX, outY;
    };
    const Row rows[] = {
        {ZORVEX_STREAM_LIVE, {0, 0, 1952, 1237}, 0, 1952, 1237},
        {ZORVEX_STREAM_LIVE, {0, 0, 640, 480}, 0, 3096, 2095},
        {ZORVEX_STREAM_LIVE, {0, 0, 1952, 1237}, 0, 1952, 1237},
        {ZORVEX_STREAM_LIVE, {10, 10, 300, 200}, 0, 1952, 1237},
        {ZORVEX_STREAM_LIVE, {1, 0, 1952, 10}, ZORVEX_ERROR, 1952, 1237},
        {ZORVEX_STREAM_SINGLE, {0, 0, 1952, 1237}, 0, 3096, 2095},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.region.x << ", " << r.region.y << ", " << r.region.xsize << " x "
                                        << r.region.ysize);
        ASSERT_EQ(SetZORVEXStreamMode(h, r.mode), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, r.region.x, r.region.y, r.region.xsize, r.region.ysize), r.answer);
        EXPECT_EQ(model().chipoutputsizex, r.outX);
        EXPECT_EQ(model().chipoutputsizey, r.outY);
    }

    // No depth is taken (the stored settings sent again would stop at the
    // traffic step): refused, each leaves the depth and the camera's depth
    // flag as they were.
    for (uint32_t bits : {12u, 16u}) {
        EXPECT_EQ(SetZORVEXBitsMode(h, bits), ZORVEX_ERROR) << bits;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), 8.0) << bits;
        EXPECT_EQ(simcam->registers().depthFlag, 0) << bits;
    }
}

// No stream format: an exposure or a stream is refused at once, and neither
// frame export reports a frame it never got, nor waits for one.
TEST_F(K63CCapture, FrameExportsFailCleanly) {
    std::vector<uint8_t> buffer(GetZORVEXMemLength(h), 0xA5);
    uint32_t w = 7, ht = 7, bpp = 7, ch = 7;
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data()), ZORVEX_ERROR);
    EXPECT_EQ(StopZORVEXLive(h), 0u);

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    const uint32_t asked = timeGetTime();
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer.data()), ZORVEX_ERROR);
    EXPECT_LT(timeGetTime() - asked, 30000u) << "the read waited for the default time limit";

    EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xA5));
    EXPECT_EQ(std::vector<uint32_t>({w, ht, bpp, ch}), std::vector<uint32_t>({7, 7, 7, 7}));
    EXPECT_EQ(simcam->framesMade(), 0u);
}

}  // namespace
