// The control table through the C API: routing of every CONTROL_ID for set
// and get, the special rows, value conversion and the export guards.
#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

constexpr double UNSUPPORTED = ZORVEX_PARAM_UNSUPPORTED;

class Controls : public OpenedCamera {};

// Set with 1.7 (integer ids receive 1), then get. A routed setter answers
// 0x1000 + id, so the table also shows that its result is passed through.
TEST_F(Controls, RoutesEveryIdForSetAndGet) {
    const struct {
        uint32_t id;
        const char* call;  // the camera operation set calls; "" for none
        uint32_t set;      // ERR, 0 (settings held in the object) or ROUTED
        double get;
    } rows[] = {
        {0, "", 0, 1.7},  // brightness, contrast and gamma are kept in the object
        {1, "", 0, 1.7},
        {2, "SetChipWBRed 1.7", 1, 2.5},
        {3, "SetChipWBBlue 1.7", 1, 3.5},
        {4, "SetChipWBGreen 1.7", 1, 4.5},
        {5, "", 0, 1.7},
        {6, "SetChipGain 1.7", 1, 6.5},
        {7, "SetChipOffset 1.7", 1, 7.5},
        {8, "SetChipExposeTime 1.7", 1, 8.5},
        {9, "SetChipSpeed 1", 1, 9.5},
        {10, "", ERR, 10.5},  // 1.7 bits is no depth
        {11, "", ERR, UNSUPPORTED},
        {12, "SetChipUSBTraffic 1", 1, 12.5},
        {13, "DeChipRowNoise 1", 1, 0.0},  // reads the object's switch, which the recording camera leaves off
        {14, "", ERR, 14.5},
        {15, "", ERR, 15.5},
        {16, "SetChipCoolPWM 1.7", 1, UNSUPPORTED},
        {17, "SendOrder2CFW 1", 1, -2.0},
        {18, "AutoTempControl 1.7", 1, 18.5},
        {19, "", ERR, UNSUPPORTED}, {20, "", ERR, UNSUPPORTED}, {21, "", ERR, UNSUPPORTED},
        {22, "", ERR, UNSUPPORTED}, {23, "", ERR, UNSUPPORTED}, {24, "", ERR, UNSUPPORTED},
        {25, "", ERR, UNSUPPORTED}, {26, "", ERR, UNSUPPORTED}, {27, "", ERR, UNSUPPORTED},
        {28, "", ERR, UNSUPPORTED}, {29, "", ERR, UNSUPPORTED}, {30, "", ERR, UNSUPPORTED},
        {31, "", ERR, UNSUPPORTED},
        {32, "", ERR, 14.5},  // the sensor temperature reads the cooler's
        {33, "", ERR, UNSUPPORTED}, {34, "", ERR, UNSUPPORTED}, {35, "", ERR, UNSUPPORTED},
        {36, "SetGPSOn 1", 1, 1.0},
        {37, "", 0, UNSUPPORTED},
        {38, "", 0, UNSUPPORTED},
        {39, "", 0, UNSUPPORTED},
        {40, "", 0, UNSUPPORTED},
        {41, "", 0, 1.7},
        {42, "", ERR, 0.0},  // a WinUSB camera has no virtual camera
        {43, "", 0, 0.0},
        {44, "", ERR, 44.0},
        {45, "", ERR, UNSUPPORTED}, {46, "", ERR, UNSUPPORTED}, {47, "", ERR, UNSUPPORTED},
        {48, "SetDDR 1.7", 1, 48.5},
        {49, "", 0, 0.0},
        {50, "SetGuideModeOnOff 1.7", 1, 0.0},
        {51, "", ERR, 51.0},
        {52, "", ERR, 52.0},
        {53, "", ERR, UNSUPPORTED}, {54, "", ERR, UNSUPPORTED},
        {55, "", ERR, 10.5},  // the significant bits, no more than the depth
        {56, "", ERR, 56.0},
        {57, "", ERR, UNSUPPORTED}, {58, "", ERR, UNSUPPORTED}, {59, "", ERR, UNSUPPORTED},
        {60, "", ERR, UNSUPPORTED}, {61, "", ERR, UNSUPPORTED},
        {62, "", ERR, 62.5},
        {63, "", ERR, 63.5},
        {64, "", ERR, UNSUPPORTED},
        {1000, "", ERR, UNSUPPORTED},
    };
    ScriptCamera& cam = camera();
    for (uint32_t id = 0; id <= CAM_PRESSURE; ++id) cam.availability[id] = 0;  // a set reaches only what the camera has
    cam.exposureTaken = [](double) { return 8.5; };
    cam.bayerpattern = 2;
    cam.gpson = 1;
    cam.ddrbuffercap = 51;
    cam.outputbits = 55;
    cam.value56 = 56;
    const uint8_t bus = cam.usbtype;
    cam.usbtype = 0;  // no bus: the object's own vendor requests go nowhere
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const std::string call = row.call;
        if (!call.empty()) cam.results[call.substr(0, call.find(' '))] = 0x1000 + row.id;
        cam.clearCalls();
        const uint32_t expected = row.set == 1 ? 0x1000 + row.id : row.set;
        EXPECT_EQ(SetZORVEXParam(h, row.id, 1.7), expected);
        EXPECT_EQ(cam.calls(), call.empty() ? std::vector<std::string>{} : std::vector<std::string>{call});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(GetZORVEXParam(h, row.id), row.get);
    }
    // What the object keeps.
    EXPECT_EQ(cam.ignoreoverscan, 1);
    EXPECT_EQ(cam.autowbon.load(), 1);
    EXPECT_EQ(cam.focuscandyon.load(), 1);
    EXPECT_EQ(cam.aecagcon.load(), 1);
    EXPECT_EQ(cam.remainingexpms.load(), 8.5 / 1000) << "the exposure the camera took";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXParam|call AutoTempControl|COOLER value = 1.700000"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXParam|ViewMode init"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_AMPV 1.700000"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXParam|  default RGB gain ID:VALUE 3 : 3.500000"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXParam|CONTROL_CFWSLOTSNUM 44.000000"));
    cam.usbtype = bus;  // the release frees the device of the camera's bus
}

// The countdown follows the exposure the camera took, read back after the
// set: a camera that holds a long exposure at its own limit, or fails the
// set and keeps the one before, is waited for as long as it exposes.
TEST_F(Controls, ExposureCountsDownWhatTheCameraTook) {
    ScriptCamera& cam = camera();
    cam.availability = {{CONTROL_EXPOSETIME, 0}};
    cam.exposureTaken = [](double us) { return std::min(us, 2e6); };
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 4e6), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 2e6);
    EXPECT_EQ(cam.remainingexpms.load(), 2000.0);

    cam.exposureTaken = [&cam](double) { return cam.camtime.load(); };
    cam.results["SetChipExposeTime"] = 5;
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 5u);
    EXPECT_EQ(cam.remainingexpms.load(), 2000.0);
}

// Every integer conversion is defined, whatever the caller passes; a value
// that is not finite is refused and reaches no camera.
TEST_F(Controls, IntegerValuesAreClampedThenTruncated) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::vector<std::string> calls;  // SetChipSpeed's uint32, then the one filter-wheel byte
    } rows[] = {
        {305.0, {"SetChipSpeed 305", "SendOrder2CFW 49"}},
        {-5.9, {"SetChipSpeed 4294967291", "SendOrder2CFW 251"}},
        {nan, {}},
        {1e30, {"SetChipSpeed 4294967295", "SendOrder2CFW 255"}},
        {-inf, {}},
    };
    camera().availability = {{CONTROL_SPEED, 0}, {CONTROL_CFWORDER, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        camera().clearCalls();
        const uint32_t speed = SetZORVEXParam(h, CONTROL_SPEED, row.value);
        SetZORVEXParam(h, CONTROL_CFWORDER, row.value);
        EXPECT_EQ(camera().calls(), row.calls);
        if (row.calls.empty()) {
            EXPECT_EQ(speed, ZORVEX_ERROR);
        }
    }
    SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 1.99);
    EXPECT_EQ(camera().ignoreoverscan, 1);
    SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 2.0);
    EXPECT_EQ(camera().ignoreoverscan, 0);
}

TEST_F(Controls, AutomaticExposureGainModes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        uint8_t on;
        uint8_t method;
        uint8_t mode;
    } rows[] = {
        {1, 1, 0, 1}, {2, 1, 0, 0}, {3, 1, 0, 2}, {4, 1, 1, 1}, {5, 1, 1, 0}, {6.9, 1, 1, 2}, {7, 1, 2, 1},
        {8, 1, 2, 0}, {9, 1, 2, 2}, {10, 1, 0, 1}, {-1, 1, 0, 1}, {0, 0, 0, 1}, {0.5, 0, 0, 1},
    };
    ScriptCamera& cam = camera();
    cam.camtime = 2500;
    cam.camgain = 30;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        record().agcpos = 1;
        record().aecpos = 1;
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, row.value), 0u);
        EXPECT_EQ(cam.aecagcon.load(), row.on);
        EXPECT_EQ(cam.MessureMethod.load(), row.method);
        EXPECT_EQ(cam.ControlMode.load(), row.mode);
        EXPECT_EQ(record().meteringmask1.get() != nullptr, row.on == 1);
        EXPECT_EQ(record().meteringmask2.get() != nullptr, row.on == 1);
        EXPECT_EQ(record().agcpos.load(), row.on == 1 ? 30.0 : 1.0) << "switching on starts at the camera's gain";
        EXPECT_EQ(record().aecpos.load(), row.on == 1 ? 2500.0 : 1.0);
    }
    // Not finite: refused, the mode stays.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, 4), 0u);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, nan), ZORVEX_ERROR);
    EXPECT_EQ(cam.aecagcon.load(), 1);
    EXPECT_EQ(cam.MessureMethod.load(), 1);
}

TEST_F(Controls, WhiteBalanceOnlyForColourCamerasAndFocusSwitch) {
    ScriptCamera& cam = camera();
    for (uint32_t pattern : {0u, 5u}) {
        cam.bayerpattern = pattern;
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, 1), ERR);
        EXPECT_EQ(cam.autowbon.load(), 0);
    }
    cam.bayerpattern = 4;
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, -3), 0u);
    EXPECT_EQ(cam.autowbon.load(), 1);
    EXPECT_EQ(cam.autowbframes.load(), 15);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, 0.9), 0u);
    EXPECT_EQ(cam.autowbon.load(), 0);
    EXPECT_EQ(cam.autowbframes.load(), 0);

    EXPECT_EQ(SetZORVEXParam(h, CONTROL_FOCUSCANDY, 2), 0u);
    EXPECT_EQ(cam.focuscandyon.load(), 1);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_FOCUSCANDY, 0), 0u);
    EXPECT_EQ(cam.focuscandyon.load(), 0);
}

// The switch is offered and taken on CyUSB cameras only; there it takes 1
// (on) and 0 (off), and any other value is refused and changes nothing.
TEST_F(Controls, VirtualCameraSwitchOnlyOnCyUsb) {
    ScriptCamera& cam = camera();
    cam.availability = {{CONTROL_VCAM, 0}};
    for (uint8_t bus : {ZORVEX_USBTYPE_WINUSB, ZORVEX_USBTYPE_PCIE}) {
        cam.usbtype = bus;
        EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_VCAM), ERR);
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), ERR);
        EXPECT_EQ(cam.vcamonoff.load(), 0);
    }
    cam.usbtype = ZORVEX_USBTYPE_CYUSB;
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_VCAM), 0u);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_VCAM), 1.0);
    for (double refused : {2.0, 0.5, -1.0}) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, refused), ERR) << refused;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_VCAM), 1.0) << refused;
    }
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 0.0), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_VCAM), 0.0);
}

TEST_F(Controls, FilterWheelStatusThatFailsIsUnsupported) {
    camera().results["GetCFWStatus"] = 1;
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWORDER), UNSUPPORTED);
    camera().results["GetCFWStatus"] = 0;
    camera().cfwStatus = '3';
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWORDER), 51.0);
}

TEST_F(Controls, AvailabilityIsTheCameraAnswer) {
    camera().availability = {{CAM_BAYERTYPE, 3}, {CONTROL_GAIN, 0}, {200, 0}};
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BAYERTYPE), 3u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_GAIN), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_OFFSET), ERR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, 200), 0u);
}

// The camera writes into copies: null pointers are skipped, the caller's
// values stay when the camera writes nothing, and the log shows what the
// caller holds afterwards.
TEST_F(Controls, RangeReadingSkipsNullPointers) {
    camera().availability = {{CONTROL_GAIN, 0}};
    camera().ranges = {{CONTROL_GAIN, {0, 480, 0.5}}};
    double min = -1, max = -1, step = -1;
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(max, 480.0);
    EXPECT_TRUE(log.hasLine(
        "ZORVEX|ZORVEX|GetZORVEXParamMinMaxStep|GetZORVEXParamMinMaxStep|CONTROL_ID=6  min=0.000000 max=480.000000 "
        "step=0.500000"));
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, nullptr, &max, nullptr), 0u);
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, nullptr, nullptr, nullptr), 0u);

    min = 1, max = 2, step = 3;
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_OFFSET, &min, &max, &step), ERR);
    EXPECT_EQ(min + max + step, 6.0);
    EXPECT_EQ(GetZORVEXParamMinMaxStep(nullptr, CONTROL_GAIN, &min, nullptr, &step), 0u);
    EXPECT_TRUE(log.hasLine(
        "ZORVEX|ZORVEX|GetZORVEXParamMinMaxStep|GetZORVEXParamMinMaxStep|CONTROL_ID=6  min=1.000000 max=0.000000 "
        "step=3.000000"));
}

TEST_F(Controls, GuardsAnswerByState) {
    uint8_t other = 0;
    const struct {
        const char* name;
        zorvex_handle* handle;
        int32_t status;
        uint8_t isopen;
        uint32_t standard;
        double get;
    } rows[] = {
        {"null", nullptr, CAMERA_ONLINE, 1, 0, 0.0},
        {"unknown", reinterpret_cast<zorvex_handle*>(&other), CAMERA_ONLINE, 1, 0, 0.0},
        {"lost", h, CAMERA_LOSE, 1, ERR, 0.0},
        {"closed", h, CAMERA_ONLINE, 0, ERR, UNSUPPORTED},
    };
    camera().availability = {{CONTROL_GAIN, 0}};
    camera().ranges = {{CONTROL_GAIN, {1, 2, 3}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        record().status = row.status;
        record().isopen = row.isopen;
        camera().clearCalls();
        double min = 0, max = 0, step = 0;
        EXPECT_EQ(IsZORVEXControlAvailable(row.handle, CONTROL_GAIN), row.standard);
        EXPECT_EQ(SetZORVEXParam(row.handle, CONTROL_GAIN, 1), row.standard);
        EXPECT_EQ(GetZORVEXParam(row.handle, CONTROL_GAIN), row.get);
        EXPECT_EQ(GetZORVEXParamMinMaxStep(row.handle, CONTROL_GAIN, &min, &max, &step), row.standard);
        EXPECT_EQ(min + max + step, 0.0);
        EXPECT_TRUE(camera().calls().empty());
    }
}

}  // namespace
