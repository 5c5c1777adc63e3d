// What the exports answer whatever the camera class does: no frame of zero
// width or height (or none written) as success, no open of a camera that is
// gone, no set of a control the camera reports unavailable, no success for
// a null output, no write past an output's documented size, no guide pulse
// in an unknown direction. Real camera classes on their simulated cameras,
// through the C API alone.
#include <algorithm>
#include <string>
#include <vector>

#include "sim/bus/SimBus.h"
#include "tests/support/CameraApiFixture.h"

namespace {

struct TypeCase {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.type; }

std::string caseName(const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; }

// ---- Frames: the plain flow on cameras whose class answered success for
// a 0 x 0 frame or for one it never wrote ----

class EmptyFrames : public test::CameraApiFixture, public ::testing::WithParamInterface<TypeCase> {
protected:
    void openPlain() {
        ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    }
    // Sizes start at 0, so a frame the camera never wrote shows as empty.
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
};

TEST_P(EmptyFrames, SingleFrameIsNeverAnEmptySuccess) {
    ASSERT_NO_FATAL_FAILURE(openPlain());
    platform::clock::setScale(20);
    const uint32_t started = ExpZORVEXSingleFrame(h);
    if (started != 0 && started != ZORVEX_READ_DIRECTLY) return;  // refused at once: no read to judge
    const uint32_t read = GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frameBuffer());
    if (read == 0) {
        EXPECT_GT(w, 0u);
        EXPECT_GT(ht, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainFlow, EmptyFrames,
                         ::testing::Values(TypeCase{"K12", 895}, TypeCase{"K16S", 892},
                                           TypeCase{"K32PROLargeSensor", 4058}),
                         caseName);

// Older CCDs without live video answered every live read with success and
// wrote nothing.
class EmptyLiveFrames : public EmptyFrames {};

TEST_P(EmptyLiveFrames, LiveFrameIsNeverAnEmptySuccess) {
    ASSERT_NO_FATAL_FAILURE(openPlain());
    BeginZORVEXLive(h);
    for (int i = 0; i < 20; ++i) {
        w = ht = 0;
        if (GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frameBuffer()) != 0) continue;
        EXPECT_GT(w, 0u) << "read " << i;
        EXPECT_GT(ht, 0u) << "read " << i;
    }
    StopZORVEXLive(h);
}

INSTANTIATE_TEST_SUITE_P(PlainFlow, EmptyLiveFrames,
                         ::testing::Values(TypeCase{"K12", 895}, TypeCase{"K21", 896}), caseName);

// ---- Open: a camera unplugged between the scan and the open ----

class UnpluggedCamera : public test::CameraApiFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(UnpluggedCamera, OpenFails) {
    ASSERT_NO_FATAL_FAILURE(plugAndScan(GetParam().type));
    ASSERT_TRUE(sim::SimBus::instance().unplug(device));
    h = OpenZORVEX(id);
    EXPECT_EQ(h, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachBus, UnpluggedCamera,
                         ::testing::Values(TypeCase{"CyUsb", 4001}, TypeCase{"Usb2", 3002}, TypeCase{"WinUsb", 895},
                                           TypeCase{"WinUsbG1", 2001}, TypeCase{"PcieThreaded", 1712899587}),
                         caseName);

// ---- Controls the camera reports unavailable ----

struct ControlCase {
    const char* name;
    uint32_t type;
    uint32_t unavailable;  // reported unavailable, yet the class took a set
    double value;
    uint32_t available;  // still set
    double availableValue;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.type; }

class UnavailableControls : public test::CameraApiFixture, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(UnavailableControls, AreRefusedAndSendNothing) {
    const ControlCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(c.type));
    ASSERT_EQ(IsZORVEXControlAvailable(h, c.unavailable), ZORVEX_ERROR);
    const size_t sent = device->log().entries().size();
    EXPECT_EQ(SetZORVEXParam(h, c.unavailable, c.value), ZORVEX_ERROR);
    EXPECT_EQ(device->log().entries().size(), sent) << "nothing reaches the camera";
    ASSERT_EQ(IsZORVEXControlAvailable(h, c.available), 0u);
    EXPECT_EQ(SetZORVEXParam(h, c.available, c.availableValue), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Types, UnavailableControls,
    ::testing::Values(ControlCase{"K28M", 4001, CONTROL_DDR, 1, CONTROL_GAIN, 10},
                      ControlCase{"K42CLargeSensor", 4062, CONTROL_DDR, 1, CONTROL_GAIN, 10}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// ---- Outputs: null pointers and documented sizes ----

constexpr uint8_t CANARY = 0xA5;

class AccessoryOutputs : public test::CameraApiFixture {};

// The streamed CCD answers its status block, its wheel and its display.
TEST_F(AccessoryOutputs, NullOutputsAreRefusedAndNothingIsWrittenPastTheDocumentedSize) {
    ASSERT_NO_FATAL_FAILURE(open(890));
    platform::clock::setScale(20);
    EXPECT_EQ(GetZORVEXCameraStatus(h, nullptr), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXCFWStatus(h, nullptr), ZORVEX_ERROR);
    EXPECT_EQ(SendOneLine2ZORVEXInterCamOled(h, nullptr), ZORVEX_ERROR);
    char line[] = "M31";
    EXPECT_EQ(SendFourLine2ZORVEXInterCamOled(h, line, nullptr, line, line), ZORVEX_ERROR);
    // The read-mode getters answer the low word of the error.
    constexpr uint16_t REFUSED = ZORVEX_ERROR & 0xFFFF;
    uint32_t count = 0, mode = 9, width = 0, height = 0;
    EXPECT_EQ(GetZORVEXNumberOfReadModes(h, nullptr), REFUSED);
    EXPECT_EQ(GetZORVEXReadModeName(h, 0, nullptr), REFUSED);
    EXPECT_EQ(GetZORVEXReadModeResolution(h, 0, nullptr, &height), REFUSED);
    EXPECT_EQ(GetZORVEXReadModeResolution(h, 0, &width, nullptr), REFUSED);
    EXPECT_EQ(GetZORVEXReadMode(h, nullptr), REFUSED);
    EXPECT_EQ(GetZORVEXNumberOfReadModes(h, &count), 0u);
    EXPECT_GE(count, 1u);
    EXPECT_EQ(GetZORVEXReadMode(h, &mode), 0u);
    EXPECT_LT(mode, count);

    std::vector<uint8_t> status(128, CANARY);
    ASSERT_EQ(GetZORVEXCameraStatus(h, status.data()), 0u);
    EXPECT_TRUE(std::all_of(status.begin() + 64, status.end(), [](uint8_t b) { return b == CANARY; }));
    char wheel[8];
    std::fill(wheel, wheel + sizeof wheel, static_cast<char>(CANARY));
    ASSERT_EQ(GetZORVEXCFWStatus(h, wheel), 0u);
    EXPECT_TRUE(std::all_of(wheel + 1, wheel + sizeof wheel, [](char b) { return b == static_cast<char>(CANARY); }));
    char name[64];
    std::fill(name, name + sizeof name, static_cast<char>(CANARY));
    EXPECT_EQ(GetZORVEXReadModeName(h, 0, name), 0u);
    EXPECT_TRUE(std::all_of(name + 32, name + sizeof name, [](char b) { return b == static_cast<char>(CANARY); }));
}

// The cooled camera with a humidity sensor answers it.
TEST_F(AccessoryOutputs, NullHumidityIsRefusedLargeSensor) {
    ASSERT_NO_FATAL_FAILURE(open(4062));
    double humidity = -1;
    ASSERT_EQ(GetZORVEXHumidity(h, &humidity), 0u);
    EXPECT_EQ(GetZORVEXHumidity(h, nullptr), ZORVEX_ERROR);
}

// ---- Guide pulses in a direction no port has ----

class GuidePulses : public test::CameraApiFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(GuidePulses, UnknownDirectionIsRefusedAndSendsNothing) {
    constexpr uint8_t GUIDE_PULSE = 0xC0;  // the USB2 cameras' guide-port request
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    EXPECT_EQ(ControlZORVEXGuide(h, 4, 100), ZORVEX_ERROR);
    EXPECT_EQ(ControlZORVEXGuide(h, 0xFFFFFFFFu, 100), ZORVEX_ERROR);
    EXPECT_TRUE(controls(GUIDE_PULSE).empty());
    EXPECT_EQ(ControlZORVEXGuide(h, 3, 10), 0u);
    EXPECT_EQ(controls(GUIDE_PULSE).size(), 2u) << "a known direction still pulses: press and release";
}

INSTANTIATE_TEST_SUITE_P(Usb2, GuidePulses, ::testing::Values(TypeCase{"G2", 3001}, TypeCase{"K26S", 3009}),
                         caseName);

// ---- Reading progress of a single frame ----

// Nothing of a frame is read when its exposure starts, whatever the set-up
// said; the delivered frame is read whole. The DDR cameras' set-up leaves
// the progress at 100 %.
class ReadingProgress : public EmptyFrames {};

TEST_P(ReadingProgress, NoneBeforeTheReadoutAllOnceDelivered) {
    ASSERT_NO_FATAL_FAILURE(openPlain());
    platform::clock::setScale(10);
    const uint32_t started = exposeSingle();
    ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
    EXPECT_EQ(GetZORVEXReadingProgress(h), 0.0);
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(GetZORVEXReadingProgress(h), 100.0);
}

INSTANTIATE_TEST_SUITE_P(DdrCameras, ReadingProgress,
                         ::testing::Values(TypeCase{"K25CooledC", 4023}, TypeCase{"K48LargeSensor", 4071},
                                           TypeCase{"K28M", 4001}),
                         caseName);

}  // namespace
