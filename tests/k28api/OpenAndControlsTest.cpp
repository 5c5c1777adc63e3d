// The four models of the 1920 x 1200 family from scan to programmed camera,
// and their controls through SetZORVEXParam / GetZORVEXParam, checked on the
// sensor registers and requests the simulated camera received.
#include <cstring>

#include "tests/k28api/K28ApiFixture.h"

namespace {

using namespace k28api;

constexpr uint16_t TIMING = 2, GAIN_BANK = 4;

struct ModelRow {
    uint32_t type;
    const char* model;
};
const ModelRow MODEL_ROWS[] = {
    {4001, "ZRVG3K28M"}, {4002, "ZRVG3K28C"}, {4004, "ZRVK28M"}, {4005, "ZRVK28C"}};

const char* modelOf(uint32_t type) {
    for (const ModelRow& r : MODEL_ROWS)
        if (r.type == type) return r.model;
    return "";
}

TEST_P(K28EachModel, FoundByItsIdPrefixAndDescribed) {
    const uint32_t type = GetParam();
    const std::string prefix = std::string(modelOf(type)) + "-";
    EXPECT_EQ(std::string(id).rfind(prefix, 0), 0u) << id;
    char model[ZORVEX_ID_LENGTH] = {};
    ASSERT_EQ(GetZORVEXModel(id, model), 0u);
    EXPECT_STREQ(model, modelOf(type));
    EXPECT_EQ(GetZORVEXType(h), type);

    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t imagew = 0, imageh = 0, bpp = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &imagew, &imageh, &pixelw, &pixelh, &bpp), 0u);
    EXPECT_EQ(imagew, 1920u);
    EXPECT_EQ(imageh, 1200u);
    EXPECT_DOUBLE_EQ(pixelw, 5.86);
    EXPECT_NEAR(chipw, 11.2512, 1e-9);

    // What a capture program asks before it offers a control.
    struct Row {
        uint32_t control;
        bool mono, colour, cooled;  // available on ...
    };
    const Row rows[] = {
        {CONTROL_GAIN, true, true, true},          {CONTROL_EXPOSETIME, true, true, true},
        {CONTROL_USBTRAFFIC, true, true, true},    {CAM_BIN2X2MODE, true, true, true},
        {CONTROL_SPEED, false, false, false},      {CONTROL_WBRED, false, true, false},
        {CONTROL_COOLER, false, false, true},      {CAM_GPSON, false, false, true},
        {CONTROL_CFWSLOTSNUM, false, false, true},
    };
    for (const Row& r : rows) {
        const bool available = r.mono || (r.colour && colour(type)) || (r.cooled && cooled(type));
        EXPECT_EQ(IsZORVEXControlAvailable(h, r.control), available ? 0u : NOT_AVAILABLE) << r.control;
    }
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BAYERTYPE), colour(type) ? 4u : NOT_AVAILABLE);
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({0, 480, 1}));
}

// Gain and offset go to the gain bank, low byte first; exposure, traffic and
// the depth reprogram the sensor's timing, and the camera's frame period
// follows what was written.
TEST_P(K28EachModel, GainOffsetExposureTrafficAndSpeed) {
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 300), 0u);
    EXPECT_EQ(simcam->registers().sensorValue(GAIN_BANK, 4, 2), 300u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), 300.0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 258), 0u);
    EXPECT_EQ(simcam->registers().sensorValue(GAIN_BANK, 88, 2), 258u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_OFFSET), 258.0);

    // Exposures that fit a frame set the shutter line; longer ones stretch the
    // frame (and, past 4096 lines, send the long-exposure block). Past the
    // 20-bit frame the line is t / 1048565 lines long: at 139,808,700 us that
    // is 10,000 clocks, where 1048575 lines would give 9,999, 14 ms short.
    struct Row {
        double us;
        bool block;
    };
    for (const Row& r : {Row{5000, false}, Row{1e6, true}, Row{30e6, true}, Row{139808700, true}}) {
        SCOPED_TRACE(r.us);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), r.us);
        EXPECT_EQ(controls(0xF0).size(), r.block ? 1u : 0u);
        const sim::Usb3Registers regs = simcam->registers();
        const double vmax = regs.sensorValue(TIMING, 0x17, 3);
        const double shs = regs.sensorValue(TIMING, 0x9A, 3);
        const double hmax = regs.sensorValue(TIMING, 0x1A, 2);
        const double exposedUs = (vmax - shs) * hmax / 75;
        EXPECT_NEAR(exposedUs, r.us, hmax / 75 + 1) << "lines of the exposure";
        EXPECT_GE(simcam->framePeriodUs(), exposedUs) << "the frame holds the exposure";
    }

    // Each traffic step lengthens the line by 80 clocks (SuperSpeed).
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
    const uint32_t base = simcam->registers().sensorValue(TIMING, 0x1A, 2);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 30), 0u);
    EXPECT_EQ(simcam->registers().sensorValue(TIMING, 0x1A, 2), base + 30 * 80);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_USBTRAFFIC), 30.0);

    // The family has no readout-speed control: it is refused and nothing is sent.
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 1), NOT_AVAILABLE);
    EXPECT_EQ(device->log().count(sim::LogEntry::Kind::Control), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_SPEED), ZORVEX_PARAM_UNSUPPORTED);
}

INSTANTIATE_TEST_SUITE_P(Models, K28EachModel, testing::ValuesIn(MODELS), typeName);

// White balance: the colour models send red 0xF7, green 0xF5 then 0xF8,
// blue 0xF6 with the setting's integer part.
TEST_F(K28Api, WhiteBalanceOfTheColourModels) {
    ASSERT_NO_FATAL_FAILURE(open(4005));
    struct Row {
        uint32_t control;
        double value;
        std::vector<uint8_t> requests;
    };
    const Row rows[] = {
        {CONTROL_WBRED, 80.7, {0xF7}},
        {CONTROL_WBGREEN, 100, {0xF5, 0xF8}},
        {CONTROL_WBBLUE, 120, {0xF6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, r.control, r.value), 0u);
        EXPECT_EQ(GetZORVEXParam(h, r.control), r.value);
        std::vector<uint8_t> sent;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            sent.push_back(e.request);
            EXPECT_EQ(e.data, Bytes{uint8_t(r.value)});
        }
        EXPECT_EQ(sent, r.requests);
    }
}

}  // namespace
