// What the host reads about the plug-in and the linked camera.
#include <functional>

#include "X2Fixture.h"

namespace x2test {
namespace {

using Info = X2Test;
using TextOperation = std::function<void(x2::X2Camera&, x2::HostString&)>;

std::string textOf(x2::X2Camera& camera, const TextOperation& operation) {
    test::FakeHostString text;
    operation(camera, text);
    return text.value;
}

TEST_F(Info, ControlPresenceTexts) {
    const struct {
        const char* name;
        TextOperation operation;
        uint32_t control;
        const char* has;
        const char* hasNot;
    } cases[] = {
        {"gain", [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoHasGainControl(s); }, CONTROL_GAIN,
         "Device has Gain control.", "Device does not have Gain control."},
        {"offset", [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoHasOffsetControl(s); }, CONTROL_OFFSET,
         "Device has Offset control.", "Device does not have Offset control."},
        {"speed", [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoHasHighSpeedUSBControl(s); },
         CONTROL_SPEED, "Device has High Speed USB control.", "Device has no High Speed USB control."},
        {"traffic", [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoHasUSBTrafficControl(s); },
         CONTROL_USBTRAFFIC, "Device has USB Traffic control.", "Device has no USB Traffic control."},
        {"guide port", [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoHasST4Port(s); }, CONTROL_ST4PORT,
         "Device has Guide ST4Port.", "Device has no Guide ST4Port."},
        {"cooler", [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoHasCool(s); }, CONTROL_COOLER,
         "Device has Cooler.", "Device has no Cooler."},
    };
    create();
    for (const auto& c : cases) EXPECT_EQ(textOf(*camera, c.operation), "Device is not connected.") << c.name;
    camera.reset();
    test::resetPluginProcessState();
    link();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk.camera(0).controls.insert(c.control);
        EXPECT_EQ(textOf(*camera, c.operation), c.has);
        sdk.camera(0).controls.erase(c.control);
        EXPECT_EQ(textOf(*camera, c.operation), c.hasNot);
    }
}

TEST_F(Info, BayerPatternAndTheFitsKey) {
    create();
    test::FakeHostString key, comment, value;
    EXPECT_EQ(camera->valueForStringField(0, key, comment, value), 0);
    EXPECT_EQ(value.value, "Device is not connected.");
    camera.reset();
    test::resetPluginProcessState();
    link();
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {{1, "GBGR"}, {2, "GRBG"}, {3, "BGGR"}, {4, "RGGB"}, {5, "MONO"}, {0, "MONO"}, {0xFFFFFFFFu, "MONO"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        sdk.camera(0).bayer = c.code;
        EXPECT_EQ(textOf(*camera, [](x2::X2Camera& cam, x2::HostString& s) { cam.deviceInfoBayerType(s); }), c.text);
        EXPECT_EQ(camera->valueForStringField(0, key, comment, value), 0);
        EXPECT_EQ(key.value, "DEBAYER");
        EXPECT_EQ(comment.value, "Debayer Pattern");
        EXPECT_EQ(value.value, c.text);
    }
    test::FakeHostString untouched;
    EXPECT_EQ(camera->valueForStringField(1, untouched, untouched, untouched), 0);
    EXPECT_EQ(untouched.value, "");
    int count = -1;
    EXPECT_EQ(camera->countOfStringFields(count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(camera->countOfIntegerFields(count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(camera->countOfDoubleFields(count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Info, NamesAndFirmware) {
    create();
    const TextOperation nameLong = [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoNameLong(s); };
    const TextOperation model = [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoModel(s); };
    const TextOperation firmware = [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoFirmwareVersion(s); };
    EXPECT_EQ(textOf(*camera, [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoNameShort(s); }), "ZORVEX");
    EXPECT_EQ(textOf(*camera, [](x2::X2Camera& c, x2::HostString& s) { c.deviceInfoDetailedDescription(s); }),
              "ZORVEX camera");
    EXPECT_EQ(textOf(*camera, nameLong), "Not connected");
    EXPECT_EQ(textOf(*camera, model), "Not connected");
    EXPECT_EQ(textOf(*camera, firmware), "Unknown");
    camera.reset();
    test::resetPluginProcessState();
    link();
    EXPECT_EQ(textOf(*camera, nameLong), "ZRVK23C-0A1B");
    EXPECT_EQ(textOf(*camera, model), "ZRVK23C-0A1B");
    EXPECT_EQ(textOf(*camera, firmware), "9-6-3");
    sdk.camera(0).firmware = {0x1C, 31, 0};
    EXPECT_EQ(textOf(*camera, firmware), "1-12-31");
    sdk.camera(0).firmwareResult = 0xFFFFFFFFu;
    EXPECT_EQ(textOf(*camera, firmware), "Unknown");
}

TEST_F(Info, DriverVersionText) {
    create();
    const struct {
        std::array<uint32_t, 4> version;
        const char* text;
    } cases[] = {
        {{20, 6, 26, 0}, "V20200626_0\n"},
        {{20, 10, 5, 0}, "V20201005_0\n"},
        {{20, 3, 10, 1}, "V20200310_1\n"},
        {{21, 12, 31, 12}, "V20211231_12\n"},
    };
    for (const auto& c : cases) {
        sdk.sdkVersion = c.version;
        EXPECT_EQ(textOf(*camera, [](x2::X2Camera& cam, x2::HostString& s) { cam.driverInfoDetailedInfo(s); }), c.text);
    }
    EXPECT_EQ(camera->driverInfoVersion(), 20.0626);
}

TEST_F(Info, RangesComeFromTheLinkedCamera) {
    using Range = void (x2::X2Camera::*)(double*, double*, double*);
    const struct {
        Range operation;
        uint32_t control;
    } cases[] = {
        {&x2::X2Camera::deviceInfoGetGainRange, CONTROL_GAIN},
        {&x2::X2Camera::deviceInfoGetOffsetRange, CONTROL_OFFSET},
        {&x2::X2Camera::deviceInfoGetHighSpeedUSBRange, CONTROL_SPEED},
        {&x2::X2Camera::deviceInfoGetUSBTrafficRange, CONTROL_USBTRAFFIC},
        {&x2::X2Camera::deviceInfoGetExposureRange, CONTROL_EXPOSETIME},
        {&x2::X2Camera::deviceInfoGetWhiteBalanceRedRange, CONTROL_WBRED},
        {&x2::X2Camera::deviceInfoGetWhiteBalanceGreenRange, CONTROL_WBGREEN},
        {&x2::X2Camera::deviceInfoGetWhiteBalanceBlueRange, CONTROL_WBBLUE},
    };
    create();
    for (const auto& c : cases) {
        double low = -1, high = -1, step = -1;
        (camera.get()->*c.operation)(&low, &high, &step);
        EXPECT_EQ(low, -1);  // unlinked: untouched
    }
    camera.reset();
    test::resetPluginProcessState();
    link();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        sdk.camera(0).ranges[c.control] = {double(c.control), c.control * 10.0, 0.5};
        double low = -1, high = -1, step = -1;
        (camera.get()->*c.operation)(&low, &high, &step);
        EXPECT_EQ(low, double(c.control));
        EXPECT_EQ(high, c.control * 10.0);
        EXPECT_EQ(step, 0.5);
        (camera.get()->*c.operation)(nullptr, nullptr, nullptr);
    }
}

TEST_F(Info, PixelSizeAndFixedAnswers) {
    create();
    double width = -1, height = -1;
    EXPECT_EQ(camera->PixelSize1x1InMicrons(0, 0, width, height), x2::ERR_NOPIXELSIZE);
    EXPECT_EQ(width, 0.0);
    EXPECT_EQ(height, 0.0);
    EXPECT_EQ(camera->pathTo_rm_FitsOnDisk(nullptr, 0), x2::ERR_NOLINK);
    uint32_t range = 0;
    EXPECT_EQ(camera->CCGetFullDynamicRange(0, 0, range), 0);
    EXPECT_EQ(range, 65535u);
    EXPECT_EQ(camera->readoutMode(), 1);
    EXPECT_EQ(camera->CCUpdateClock(), 0);
    EXPECT_EQ(camera->CCReadoutLine(0, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(camera->CCDumpLines(0, 0, 0, 0), 0);
    EXPECT_EQ(camera->CCSetImageProps(0, 0, 0, nullptr), 0);
    EXPECT_EQ(camera->CCSetBinnedSubFrame(0, 0, 1, 2, 3, 4), 0);
    camera.reset();
    test::resetPluginProcessState();
    link();
    EXPECT_EQ(camera->pathTo_rm_FitsOnDisk(nullptr, 0), 0);
    EXPECT_TRUE(sdk.logged("X2Camera::pathTo_rm_FitsOnDisk() not implemented... "));
}

}  // namespace
}  // namespace x2test
