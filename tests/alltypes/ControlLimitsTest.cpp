// One camera of every family through the C API: every control it offers
// with a range takes its minimum and maximum and reads them back; one step
// beyond either end, a value far beyond, NaN and infinity are refused and
// change nothing. A bin mode or depth the camera does not offer is refused
// and changes nothing either.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace {

using test::Region;

struct LimitsFamily {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
};

void PrintTo(const LimitsFamily& f, std::ostream* os) { *os << f.name; }

const LimitsFamily LIMITS_FAMILIES[] = {
    {"Usb3Sensor", 4001},   {"Usb3DdrCooled", 4023},  {"CooledLargeSensor", 4071},
    {"PcieLargeSensor", 1712899587},                  {"Usb2", 3002},
    {"Usb2Cooled", 3009},   {"StreamedCcd", 890},     {"OlderCcd", 895},
    {"OlderCcdShutter", 16}, {"CmosGuideCamera", 2001}, {"VideoGuideCamera", 1001},
    {"ByteRegisterCcdLargeSensor", 361},
};

// The controls SetZORVEXParam sets. The cooler's temperature and power, the
// wheel's slot count and the other readings have ranges but no setter.
// CONTROL_DDR is left out: switching a cooled camera's frame memory restarts
// its stream, which the DDR tests drive with frames.
const uint32_t SETTABLE[] = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED,      CONTROL_WBBLUE,
                             CONTROL_WBGREEN,    CONTROL_GAMMA,    CONTROL_GAIN,       CONTROL_OFFSET,
                             CONTROL_EXPOSETIME, CONTROL_SPEED,    CONTROL_BITSMODE,   CONTROL_USBTRAFFIC,
                             CONTROL_COOLPWMSET, CONTROL_COOLER,   CONTROL_AMPV,       CONTROL_LPMODE,
                             CONTROL_CFWORDER};

// Controls whose reading is the setting. The power setting has none.
bool readable(uint32_t control) { return control != CONTROL_COOLPWMSET; }

struct ReportedRange {
    double min, max, step;
};

class ControlLimits : public test::CameraApiFixture, public ::testing::WithParamInterface<LimitsFamily> {
protected:
    void SetUp() override {
        test::CameraApiFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
        // Setters of the cooled cameras pause for their commands; no frame is read here.
        platform::clock::setScale(20);
    }

    bool offered(uint32_t control) { return IsZORVEXControlAvailable(h, control) == 0; }

    // The range the camera reports, when it reports one with numbers.
    bool range(uint32_t control, ReportedRange* r) {
        *r = {NAN, NAN, NAN};
        return GetZORVEXParamMinMaxStep(h, control, &r->min, &r->max, &r->step) == 0 && r->min <= r->max &&
               r->step > 0;
    }

    // A set the camera must refuse, leaving the reading as it was.
    void expectRefused(uint32_t control, double value) {
        SCOPED_TRACE(testing::Message() << "control " << control << " = " << value);
        const double before = GetZORVEXParam(h, control);
        EXPECT_EQ(SetZORVEXParam(h, control, value), ZORVEX_ERROR);
        if (readable(control)) {
            EXPECT_EQ(GetZORVEXParam(h, control), before);
        }
    }

    // A wheel order reads back once the wheel stands at its slot.
    void expectTaken(uint32_t control, double value) {
        SCOPED_TRACE(testing::Message() << "control " << control << " = " << value);
        EXPECT_EQ(SetZORVEXParam(h, control, value), 0u);
        if (control == CONTROL_CFWORDER) {
            EXPECT_TRUE(test::waitFor([&] { return GetZORVEXParam(h, control) == value; }, test::CAMERA_PATIENCE_MS));
        } else if (readable(control)) {
            EXPECT_EQ(GetZORVEXParam(h, control), value);
        }
    }

    // The image size at 1x1.
    void imageSize(uint32_t* width, uint32_t* height) {
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t bpp = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, width, height, &pixelw, &pixelh, &bpp), 0u);
    }
};

TEST_P(ControlLimits, RangeEndsAreTakenAndValuesBeyondRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int ranged = 0;
    for (uint32_t control : SETTABLE) {
        ReportedRange r;
        if (!offered(control) || !range(control, &r)) continue;
        ++ranged;
        expectTaken(control, r.min);
        expectTaken(control, r.max);
        for (double beyond : {r.min - r.step, r.max + r.step, -1e300, 1e300, nan, inf, -inf}) {
            expectRefused(control, beyond);
        }
    }
    EXPECT_GT(ranged, 0) << "the camera reports ranges";
}

// Unequal factors, factors outside 1..4 and the equal ones the camera does
// not offer are refused; the bin mode in force (2 where offered) stays,
// which the region rule shows: at bin 2 the whole unbinned image is no
// region, its half is.
TEST_P(ControlLimits, BinModesNotOfferedAreRefused) {
    std::vector<uint32_t> notOffered;
    for (uint32_t n = 1; n <= 4; ++n) {
        if (!offered(CAM_BIN1X1MODE + n - 1)) notOffered.push_back(n);
    }
    const uint32_t held = offered(CAM_BIN2X2MODE) ? 2 : 1;
    ASSERT_EQ(SetZORVEXBinMode(h, held, held), 0u);
    std::vector<std::pair<uint32_t, uint32_t>> refused = {{0, 0}, {5, 5}, {2, 1}, {1, 2}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (uint32_t n : notOffered) refused.push_back({n, n});
    for (const auto& bin : refused) {
        EXPECT_EQ(SetZORVEXBinMode(h, bin.first, bin.second), ZORVEX_ERROR) << bin.first << " x " << bin.second;
    }
    uint32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(imageSize(&width, &height));
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, width / held, height / held), 0u) << "bin " << held;
    if (held > 1) {
        EXPECT_EQ(SetZORVEXResolution(h, 0, 0, width, height), ZORVEX_ERROR) << "bin " << held;
    }
}

// The depths the camera offers are 8 and 16 as CAM_BITS8 and CAM_BITS16
// say; any other is refused, through either export, and the depth stays.
TEST_P(ControlLimits, DepthsNotOfferedAreRefused) {
    std::vector<uint32_t> depths, refused = {0, 1, 12, 24, 32};
    for (uint32_t bits : {8u, 16u}) {
        (offered(bits == 8 ? CAM_BITS8 : CAM_BITS16) ? depths : refused).push_back(bits);
    }
    ASSERT_FALSE(depths.empty());
    ASSERT_EQ(SetZORVEXBitsMode(h, depths.back()), 0u);
    const double depth = GetZORVEXParam(h, CONTROL_BITSMODE);
    for (uint32_t bits : refused) {
        EXPECT_EQ(SetZORVEXBitsMode(h, bits), ZORVEX_ERROR) << bits;
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_BITSMODE, bits), ZORVEX_ERROR) << bits;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), depth) << bits;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ControlLimits, ::testing::ValuesIn(LIMITS_FAMILIES),
                         [](const ::testing::TestParamInfo<LimitsFamily>& info) { return std::string(info.param.name); });

}  // namespace
