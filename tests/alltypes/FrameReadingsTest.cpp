// What the readings say of the frames, through the C API: GetZORVEXChipInfo's
// bpp and CONTROL_BITSMODE are the depth of the next frame in the stream mode
// in force, CONTROL_OUTPUTBITS is offered and reads the bits of each sample
// that carry data, across mode and depth changes (ZRVK65's single frames
// are 16-bit whatever live video had; the USB2 cameras widen single frames
// of their guide state from 8 bits). CAM_ISCOLOR
// and CAM_BAYERTYPE agree with each other and with a debayered frame.
#include <string>
#include <vector>

#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

struct ReadingsRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    const char* prefix;
};

void PrintTo(const ReadingsRow& r, std::ostream* os) { *os << r.type; }

// A step of the session: the stream mode, then the depth (0: left).
struct Step {
    uint8_t mode;
    uint32_t bits;
};

// Each mode after the other, the depths set in each: the mode changes find
// the camera set up for the other mode and depth.
const Step SESSION[] = {{ZORVEX_STREAM_SINGLE, 0}, {ZORVEX_STREAM_LIVE, 0},  {ZORVEX_STREAM_LIVE, 16},
                        {ZORVEX_STREAM_SINGLE, 0}, {ZORVEX_STREAM_SINGLE, 16}, {ZORVEX_STREAM_SINGLE, 8},
                        {ZORVEX_STREAM_LIVE, 0},   {ZORVEX_STREAM_LIVE, 8}};

// Bits of a 16-bit sample that carry data: those above the lowest one set in
// any sample (a frame of the coordinate pattern sets every bit it carries).
// The first row is left out: some cameras write their frame counter there.
uint32_t dataBits(const Picture& p) {
    uint32_t any = 0;
    for (size_t i = size_t(p.width) * 2; i + 1 < p.data.size(); i += 2) {
        any |= uint32_t(p.data[i]) | uint32_t(p.data[i + 1]) << 8;
    }
    uint32_t low = 0;
    while (low < 16 && (any >> low & 1) == 0) ++low;
    return 16 - low;
}

class FrameReadings : public SensorCapture, public ::testing::WithParamInterface<ReadingsRow> {
protected:
    uint32_t chipInfoBits() {
        double cw = 0, ch = 0, pw = 0, ph = 0;
        uint32_t w = 0, hgt = 0, bpp = 0;
        EXPECT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hgt, &pw, &ph, &bpp), 0u);
        return bpp;
    }

    bool offered(uint32_t control) { return IsZORVEXControlAvailable(h, control) == 0; }

    // One frame of the mode: an exposure, or live video started and stopped.
    void frame(uint8_t mode, Picture* p) {
        if (mode == ZORVEX_STREAM_SINGLE) {
            platform::clock::setScale(10);
            const uint32_t begins = exposeSingle();
            EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
            const uint32_t read = readSingle(p);
            platform::clock::setScale(1);
            ASSERT_EQ(read, 0u);
            return;
        }
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        const uint32_t read = readLive(p);
        EXPECT_EQ(StopZORVEXLive(h), 0u);
        ASSERT_EQ(read, 0u);
    }
};

TEST_P(FrameReadings, ReadingsAreThoseOfTheNextFrame) {
    ASSERT_NO_FATAL_FAILURE(openCamera(GetParam().type, GetParam().prefix));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    EXPECT_TRUE(offered(CONTROL_OUTPUTBITS));
    const bool live = offered(CAM_LIVEFRAME);
    for (const Step& s : SESSION) {
        if (s.mode == ZORVEX_STREAM_LIVE && !live) continue;
        if (s.bits != 0 && !offered(s.bits == 8 ? CAM_BITS8 : CAM_BITS16)) continue;
        SCOPED_TRACE(testing::Message() << (s.mode == ZORVEX_STREAM_LIVE ? "live" : "single") << ", bits " << s.bits);
        ASSERT_EQ(SetZORVEXStreamMode(h, s.mode), 0u);
        if (s.bits != 0) {
            ASSERT_EQ(SetZORVEXBitsMode(h, s.bits), 0u);
        }
        // A small region of sensor pixels where the camera takes one (past
        // the lead margins of a whole readout); the mode's set-up may give
        // way to its whole image.
        SetZORVEXResolution(h, 100, 100, 64, 40);
        const uint32_t info = chipInfoBits();
        const double mode = GetZORVEXParam(h, CONTROL_BITSMODE);
        const double significant = GetZORVEXParam(h, CONTROL_OUTPUTBITS);
        Picture p;
        ASSERT_NO_FATAL_FAILURE(frame(s.mode, &p));
        EXPECT_EQ(info, p.bpp) << "GetZORVEXChipInfo";
        if (offered(CONTROL_BITSMODE)) {
            EXPECT_EQ(mode, p.bpp) << "CONTROL_BITSMODE";
        }
        EXPECT_EQ(significant, p.bpp == 8 ? 8 : dataBits(p)) << "CONTROL_OUTPUTBITS";
    }
}

const ReadingsRow READINGS[] = {
    {"K39LargeSensor", 4055, "ZRVK39-"},   {"K83LargeSensor", 4059, "ZRVK83-"},
    {"K36LargeSensor", 4064, "ZRVG3K36-"},   {"G2TC", 3015, "ZRVG2T-C-"},
    {"K93LargeSensor", 4056, "ZRVK93-"},   {"K35LargeSensor", 4057, "ZRVK35-"},
    {"K42CLargeSensor", 4062, "ZRVK42C-"}, {"K48LargeSensor", 4071, "ZRVK48-"},
    {"G2LM", 3002, "ZRVG2L-M-"},           {"G2RC", 3012, "ZRVG2R-C-"},
    {"G2PC", 3011, "ZRVG2P-C-"},           {"K27LargeSensor", 361, "ZRVK27-M-"},
    {"DXK40", 890, "DXK40-M-"},            {"GK30MLargeSensor", 4036, "ZRVK32-"},
    {"K28M", 4001, "ZRVG3K28M-"},          {"K45CLargeSensor", 4043, "ZRVK45C-"},
    {"K65LargeSensor", 4054, "ZRVK65-"},
};

INSTANTIATE_TEST_SUITE_P(Types, FrameReadings, ::testing::ValuesIn(READINGS),
                         [](const ::testing::TestParamInfo<ReadingsRow>& info) { return std::string(info.param.name); });

// A colour camera offers CAM_ISCOLOR and answers its Bayer code 1..4 for
// CAM_BAYERTYPE, and its debayered frames have three channels; a mono camera
// does neither, and its frames stay one channel.
class ColourReadings : public FrameReadings {};

TEST_P(ColourReadings, ColourAndBayerAgreeWithTheFrames) {
    ASSERT_NO_FATAL_FAILURE(openCamera(GetParam().type, GetParam().prefix));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    const uint32_t bayer = IsZORVEXControlAvailable(h, CAM_BAYERTYPE);
    const bool colour = offered(CAM_ISCOLOR);
    EXPECT_EQ(colour, bayer >= 1 && bayer <= 4) << "CAM_BAYERTYPE " << bayer;
    SetZORVEXDebayerOnOff(h, 1);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    SetZORVEXResolution(h, 100, 100, 64, 40);
    Picture p;
    ASSERT_NO_FATAL_FAILURE(frame(ZORVEX_STREAM_SINGLE, &p));
    EXPECT_EQ(p.channels, colour ? 3u : 1u);
}

const ReadingsRow COLOURS[] = {
    {"K32PROLargeSensor", 4058, "ZRVK32PRO-"}, {"K58LargeSensor", 4060, "ZRVK58-"},
    {"G2RC", 3012, "ZRVG2R-C-"},               {"K42CLargeSensor", 4062, "ZRVK42C-"},
    {"K42MLargeSensor", 4063, "ZRVK42M-"},     {"G2LC", 3003, "ZRVG2L-C-"},
};

INSTANTIATE_TEST_SUITE_P(Types, ColourReadings, ::testing::ValuesIn(COLOURS),
                         [](const ::testing::TestParamInfo<ReadingsRow>& info) { return std::string(info.param.name); });

// ZRVK83's GPS header switch is offered and reaches the camera: FPGA
// register 142 puts the header in its frames.
TEST_F(SensorCapture, K83LargeSensorGpsSwitchOffered) {
    ASSERT_NO_FATAL_FAILURE(openCamera(4059, "ZRVK83-"));
    ASSERT_EQ(IsZORVEXControlAvailable(h, CAM_GPSON), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CAM_GPSON), 1.0);
    ASSERT_NE(simcam, nullptr);
    EXPECT_EQ(simcam->registers().fpga[142], 1);
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 0), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CAM_GPSON), 0.0);
    EXPECT_EQ(simcam->registers().fpga[142], 0);
}

// ZRVG2T_C rounds a region's size up to a multiple of 4; one that the
// rounding pushes past the edge starts back by it: the picture and
// GetZORVEXEffectiveArea are the sensor's columns 1000..2047, not the
// region asked nor the whole width. Its window registers count from column
// 28 and row 20; single frames carry the 8-bit sample in the high byte.
TEST_F(SensorCapture, G2TCRoundedRegionStartsBackAtTheEdge) {
    ASSERT_NO_FATAL_FAILURE(openCamera(3015, "ZRVG2T-C-"));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 1001, 0, 1047, 100), 0u);
    Region a;
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({1000, 0, 1048, 100}));
    ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(p.width, 1048u);
    ASSERT_EQ(p.height, 100u);
    ASSERT_NE(usb2cam, nullptr);
    EXPECT_GE(test::frameOf(p, usb2cam->framesMade(),
                            [](uint32_t i, uint32_t j, uint32_t n) {
                                return uint32_t(test::pixel8(1000 + 28 + i, 20 + j, n)) << 8;
                            }),
              0)
        << "no frame of the camera shows columns 1000..2047";
}

}  // namespace
