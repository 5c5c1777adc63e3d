// The host's side of the plug-in, end to end: libzorvex.so loaded by path
// with simulated cameras plugged by ZORVEX_SIM, its two entry points looked
// up by name, and the camera object driven through the host's interfaces
// only, as the host program drives it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FakeDialog.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FramePattern.h"
#include "tests/support/PluginLibrary.h"
#include "x2plugin/DialogWidgets.h"
#include "x2plugin/host/CameraDriverInterface.h"
#include "x2plugin/host/CameraExtensions.h"
#include "x2plugin/host/HostCodes.h"
#include "zorvex_sim.h"

namespace x2host {

// The camera the host chooses (device 0 of the simulated bus), beside an
// uncooled mono one of the 1920 x 1200 family (device 1).
struct HostCamera {
    const char* simulated;  // ZORVEX_SIM
    const char* model;      // the chosen camera's id prefix
    int chipWidth, chipHeight;
    uint32_t significantBits;  // of the camera's 16-bit samples
    // The sensor row the image's unbinned row y shows.
    uint32_t (*sensorRow)(uint32_t y);
};

const HostCamera K28C{"4005:0A05,4001:0A01", "ZRVK28C-", 1920, 1200, 12, [](uint32_t y) { return y; }};
// Its window starts 25 rows further down, on an odd row, below the 34 rows
// of the top margin.
const HostCamera K42C{"4062:0A62,4001:0A01", "ZRVK42C-", 9600, 6422, 16,
                      [](uint32_t y) { return ((y + 25) | 1) + 34; }};
// Sends its whole frame; the region is cut on the host.
const HostCamera K36{"4064:0A64,4001:0A01", "ZRVG3K36-", 2112, 2048, 16, [](uint32_t y) { return y; }};
// Its window starts on an odd row, below the 40 rows of the top margin; its
// single frames come out of its DDR through the library's reader.
const HostCamera K82C{"4070:0A70,4001:0A01", "ZRVK82C-", 6104, 4120, 16, [](uint32_t y) { return (y | 1) + 40; }};

constexpr double TIME_SCALE = 5;  // the library's clock runs this much faster
// Real time a step may take before the test gives up (slow, sanitized runs).
constexpr auto PATIENCE = std::chrono::seconds(90);

// The camera's guide-relay request: one pin per direction, switched on, then
// off (bit 0 set) when the pulse ends.
constexpr uint8_t GUIDE_REQUEST = 0xC0;
constexpr uint8_t WHEEL_ORDER_REQUEST = 0xC1;
struct GuidePin {
    uint16_t index;
    uint8_t on;
};
constexpr GuidePin GUIDE_X_PLUS{0x80, 0x40};
constexpr GuidePin GUIDE_Y_MINUS{0x40, 0x10};

using ControlRequestFunction = decltype(&ZSIM_ControlRequest);

inline bool waitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A picture as the host receives it: 16-bit samples, rows packed.
struct HostPicture {
    int width = 0, height = 0;
    std::vector<uint16_t> samples;
    uint16_t at(int x, int y) const { return samples[size_t(y) * size_t(width) + size_t(x)]; }
};

// Whether every sample is the sensor's binned block from (x0, y0), all of one
// frame. The host does not know the frame's number, so the first ones are
// tried; only a few, because the encoding is linear: a region shifted by a
// pixel matches some far-off frame exactly.
inline bool showsSensorRegion(const HostPicture& p, uint32_t x0, uint32_t y0, uint32_t bin, uint32_t significant) {
    constexpr uint32_t FRAMES_TRIED = 1000;
    for (uint32_t n = 0; n < FRAMES_TRIED; ++n) {
        if (p.at(0, 0) != test::binnedSample(x0, y0, n, 16, significant, bin)) continue;
        bool all = true;
        for (int y = 0; y < p.height && all; ++y)
            for (int x = 0; x < p.width && all; ++x)
                all = p.at(x, y) ==
                      test::binnedSample(x0 + uint32_t(x) * bin, y0 + uint32_t(y) * bin, n, 16, significant, bin);
        if (all) return true;
    }
    return false;
}

class HostSession : public ::testing::Test {
protected:
    virtual const HostCamera& hostCamera() const { return K28C; }

    void SetUp() override {
        setenv("ZORVEX_SIM", hostCamera().simulated, 1);
        setenv("ZORVEX_TIME_SCALE", std::to_string(TIME_SCALE).c_str(), 1);
        library = std::make_unique<test::PluginLibrary>(ZORVEX_LIBRARY_PATH);
        ASSERT_TRUE(library->loaded()) << library->error();
        controlRequest = library->function<ControlRequestFunction>("ZSIM_ControlRequest");
        ASSERT_NE(controlRequest, nullptr);
    }

    void TearDown() override {
        if (camera != nullptr) destroy();
    }

    // Names the plug-in and makes the camera object of host slot 0.
    void create() {
        auto name = library->nameEntry();
        ASSERT_NE(name, nullptr) << library->error();
        test::FakeHostString pluginName;
        EXPECT_EQ(name(&pluginName), 0);
        EXPECT_EQ(pluginName.value, "ZORVEXX2Plugin");

        test::HostOptions options;
        options.sleeperTimeScale = TIME_SCALE;
        services = std::make_unique<test::FakeServices>(record, options);
        camera = makeObject(*services, 0);
        ASSERT_NE(camera, nullptr);
    }

    // The camera object of host slot `instance` on `slotServices`.
    x2::CameraDriverInterface* makeObject(test::FakeServices& slotServices, int instance) {
        auto factory = library->factoryEntry();
        EXPECT_NE(factory, nullptr) << library->error();
        if (factory == nullptr) return nullptr;
        void* made = nullptr;
        EXPECT_EQ(factory("ZORVEX", &instance, slotServices.serial, slotServices.facade, slotServices.sleeper,
                          slotServices.settings, slotServices.logger, slotServices.mutex, slotServices.ticks, &made),
                  0);
        return static_cast<x2::CameraDriverInterface*>(made);
    }

    template <class View>
    View* view(const char* id) {
        void* found = nullptr;
        EXPECT_EQ(camera->queryAbstraction(id, &found), 0);
        EXPECT_NE(found, nullptr) << id;
        return static_cast<View*>(found);
    }

    // Runs the settings dialog: the user picks the cooled camera in the
    // list, the dialog's timer takes the choice in, and OK stores it.
    void chooseInDialog() {
        test::FakeDialogService& dialog = services->facade->addDialog();
        const char* model = hostCamera().model;
        dialog.whileRunning = {
            [model](test::FakeExchange& widgets, x2::X2GUIEventInterface&) {
                const std::vector<std::string>& items = widgets[x2::ui::CAMERA_LIST].items;
                ASSERT_EQ(items.size(), 2u) << "both simulated cameras listed";
                for (size_t i = 0; i < items.size(); ++i) {
                    if (items[i].rfind(model, 0) == 0) widgets[x2::ui::CAMERA_LIST].currentIndex = int(i);
                }
            },
            test::FakeDialogService::fire(x2::ui::TIMER_EVENT),
        };
        auto* settings = view<x2::ModalSettingsDialogInterface>(x2::MODAL_SETTINGS_DIALOG_ID);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->execModalSettingsDialog(), 0);
        EXPECT_EQ(dialog.loadedFile, x2::ui::SETTINGS_LAYOUT);
        EXPECT_EQ(services->facade->releases, 1);
        EXPECT_EQ(services->facade->badReleases, 0);
        ASSERT_GE(dialog.widgets[x2::ui::CAMERA_LIST].currentIndex, 0);
        chosenId = dialog.widgets[x2::ui::CAMERA_LIST].items[size_t(dialog.widgets[x2::ui::CAMERA_LIST].currentIndex)];
        ASSERT_EQ(chosenId.rfind(model, 0), 0u) << chosenId;
    }

    void createAndLink() {
        ASSERT_NO_FATAL_FAILURE(create());
        ASSERT_NO_FATAL_FAILURE(chooseInDialog());
        ASSERT_EQ(camera->CCEstablishLink(0), 0);
        EXPECT_TRUE(camera->linkedFlag());
    }

    // Chooses the bin, sets the sub-frame, exposes and waits until the
    // plug-in's clock says the exposure is over.
    void expose(int bin, int left, int top, int width, int height, double seconds) {
        int chipWidth = 0, chipHeight = 0;
        ASSERT_EQ(camera->CCGetChipSize(0, 0, bin, bin, false, chipWidth, chipHeight), 0);
        auto* subframe = view<x2::SubframeInterface>(x2::SUBFRAME_ID);
        ASSERT_NE(subframe, nullptr);
        ASSERT_EQ(subframe->CCSetBinnedSubFrame3(0, 0, left, top, width, height), 0);
        ASSERT_EQ(camera->CCStartExposure(0, 0, seconds, 1, 0, false), 0);
        ASSERT_TRUE(waitUntil([&] {
            bool complete = false;
            return camera->CCIsExposureFinished(0, 0, complete) == 0 && complete;
        }));
    }

    // Reads the exposure into a host buffer of width x height samples.
    HostPicture readout(int width, int height) {
        HostPicture p;
        p.width = width;
        p.height = height;
        p.samples.assign(size_t(width) * size_t(height), 0xBEEF);
        EXPECT_EQ(camera->CCReadoutImage(0, 0, width, height, width * 2, p.samples.data()), 0);
        EXPECT_EQ(camera->CCEndExposure(0, 0, false, false), 0);
        return p;
    }

    // Whether the picture is the sensor's region from the image's unbinned
    // pixel (x, y).
    bool isSensorRegion(const HostPicture& p, uint32_t x, uint32_t y, uint32_t bin) const {
        return showsSensorRegion(p, x, hostCamera().sensorRow(y), bin, hostCamera().significantBits);
    }

    // The cooler regulates toward the set-point the host queries, and stops.
    void expectCoolerRegulates() {
        double setPoint = 0;
        EXPECT_EQ(camera->CCGetRecommendedSetpoint(setPoint), 0);
        EXPECT_EQ(setPoint, -10.0);
        ASSERT_EQ(camera->CCRegulateTemp(true, setPoint), 0);
        double temperature = 100, power = -1, reported = 0, ambient = 0;
        bool enabled = false;
        ASSERT_EQ(camera->CCQueryTemperature(ambient, power, nullptr, 0, enabled, reported), 0);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(reported, -10.0);
        EXPECT_TRUE(waitUntil([&] {
            camera->CCQueryTemperature(temperature, power, nullptr, 0, enabled, reported);
            return temperature < ambient - 3;
        })) << "still at " << temperature;
        EXPECT_GT(power, 0.0);
        EXPECT_LE(power, 100.0);
        EXPECT_EQ(camera->CCRegulateTemp(false, 0), 0);
        EXPECT_EQ(camera->CCQueryTemperature(temperature, power, nullptr, 0, enabled, reported), 0);
        EXPECT_FALSE(enabled);
    }

    // The host aborts from its own thread while a readout waits for an
    // exposure of an hour: the readout ends without a frame, and the next
    // exposure delivers one.
    void expectAbortEndsTheReadout() {
        int width = 0, height = 0;
        ASSERT_EQ(camera->CCGetChipSize(0, 0, 1, 1, false, width, height), 0);
        auto* subframe = view<x2::SubframeInterface>(x2::SUBFRAME_ID);
        ASSERT_NE(subframe, nullptr);
        ASSERT_EQ(subframe->CCSetBinnedSubFrame3(0, 0, 64, 32, 48, 24), 0);
        ASSERT_EQ(camera->CCStartExposure(0, 0, 3600, 1, 0, false), 0);

        std::vector<uint16_t> buffer(48 * 24);
        auto reading = std::async(std::launch::async, [&] {
            return camera->CCReadoutImage(0, 0, 48, 24, 48 * 2, buffer.data());
        });
        ASSERT_TRUE(waitUntil([&] { return services->mutex->held(); })) << "the readout holds the host mutex";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it reach the frame wait
        EXPECT_EQ(camera->CCEndExposure(0, 0, true, false), 0);
        ASSERT_EQ(reading.wait_for(PATIENCE), std::future_status::ready) << "the readout did not end";
        EXPECT_EQ(reading.get(), x2::ERR_CMDFAILED);

        ASSERT_NO_FATAL_FAILURE(expose(1, 64, 32, 48, 24, 0.5));
        const HostPicture next = readout(48, 24);
        EXPECT_TRUE(isSensorRegion(next, 64, 32, 1));
    }

    // The control transfers of one request code the cooled camera received.
    struct Sent {
        uint16_t value, index;
        std::vector<uint8_t> data;
    };
    std::vector<Sent> sentToCamera(uint8_t request) {
        std::vector<Sent> sent;
        for (uint32_t n = 0;; ++n) {
            Sent s{};
            uint8_t data[16];
            const int bytes = controlRequest(0, request, n, &s.value, &s.index, data, sizeof data);
            if (bytes < 0) return sent;
            s.data.assign(data, data + bytes);
            sent.push_back(s);
        }
    }

    void destroy() {
        delete camera;
        camera = nullptr;
        EXPECT_EQ(record.deleted, (std::vector<std::string>{"SerX", "Facade", "Sleeper", "BasicIniUtil", "Logger",
                                                            "Mutex", "TickCount"}));
    }

    std::unique_ptr<test::PluginLibrary> library;
    ControlRequestFunction controlRequest = nullptr;
    test::HostRecord record;
    std::unique_ptr<test::FakeServices> services;
    x2::CameraDriverInterface* camera = nullptr;
    std::string chosenId;
};

// A row of a table of cameras the host chooses, named for the case.
struct CameraRow {
    const char* name;
    HostCamera camera;  // only what the dialog needs: the cameras plugged, the model chosen
};

inline void PrintTo(const CameraRow& r, std::ostream* os) { *os << r.name; }

inline std::string rowName(const ::testing::TestParamInfo<CameraRow>& info) { return info.param.name; }

// One camera of each kind of simulated camera the plug-in drives (each runs
// a clock of its own), beside the 1920 x 1200 mono one.
inline std::vector<CameraRow> cameraKinds() {
    return {
        {"Usb3", {"4005:0A05,4001:0A01", "ZRVK28C-", 0, 0, 0, nullptr}},
        {"Usb2", {"3002:0A32,4001:0A01", "ZRVG2L-M-", 0, 0, 0, nullptr}},
        {"StreamedCcd", {"890:0A89,4001:0A01", "DXK40-M-", 0, 0, 0, nullptr}},
        {"OlderCcd", {"895,4001:0A01", "ZRVK12-M-", 0, 0, 0, nullptr}},
        {"ByteRegisterCcd", {"361:0A36,4001:0A01", "ZRVK27-M-", 0, 0, 0, nullptr}},
        {"GuideCamera", {"2001,4001:0A01", "ZRVG1-M-", 0, 0, 0, nullptr}},
        {"LiveGuideCamera", {"1001,4001:0A01", "VISK74H-M-", 0, 0, 0, nullptr}},
    };
}

// A session on the camera of each row.
class HostSessionPerCamera : public HostSession, public ::testing::WithParamInterface<CameraRow> {
protected:
    const HostCamera& hostCamera() const override { return GetParam().camera; }
};

}  // namespace x2host
