// The host's side of the plug-in, end to end: libzorvex.so loaded by path
// with two simulated cameras plugged by ZORVEX_SIM, its two entry points
// looked up by name, and the camera object driven through the host's
// interfaces only, as the host program drives it. A 1920 x 1200 cooled
// colour camera is the host's camera of most cases; a 9600 x 6422 cooled
// colour camera, a 2112 x 2048 one (whose single frames come out of its DDR
// through the inline reader) and a 6104 x 4120 one take a sub-frame,
// regulate and are aborted while the readout waits on the camera's DDR.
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

namespace {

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

bool waitUntil(const std::function<bool()>& done) {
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
bool showsSensorRegion(const HostPicture& p, uint32_t x0, uint32_t y0, uint32_t bin, uint32_t significant) {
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

// Name, factory, dialog, link; a binned sub-frame and then the full chip,
// each checked sample by sample against what the sensor made; disconnect
// and destroy.
TEST_F(HostSession, TakesBinnedSubFrameAndFullFrame) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    EXPECT_EQ(record.settings[chosenId]["Selected Device"], chosenId);

    int bins = 0, xBin = 0, yBin = 0;
    ASSERT_EQ(camera->CCGetNumBins(0, 0, bins), 0);
    ASSERT_EQ(bins, 2);
    EXPECT_EQ(camera->CCGetBinSizeFromIndex(0, 0, 1, xBin, yBin), 0);
    EXPECT_EQ(xBin, 2);
    EXPECT_EQ(yBin, 2);
    int width = 0, height = 0;
    EXPECT_EQ(camera->CCGetChipSize(0, 0, 1, 1, false, width, height), 0);
    EXPECT_EQ(width, K28C.chipWidth);
    EXPECT_EQ(height, K28C.chipHeight);
    EXPECT_EQ(camera->CCGetChipSize(0, 0, 2, 2, false, width, height), 0);
    EXPECT_EQ(width, K28C.chipWidth / 2);
    EXPECT_EQ(height, K28C.chipHeight / 2);

    ASSERT_NO_FATAL_FAILURE(expose(2, 37, 21, 40, 24, 0.5));
    const HostPicture binned = readout(40, 24);
    EXPECT_TRUE(isSensorRegion(binned, 37 * 2, 21 * 2, 2));

    ASSERT_NO_FATAL_FAILURE(expose(1, 0, 0, K28C.chipWidth, K28C.chipHeight, 0.5));
    const HostPicture full = readout(K28C.chipWidth, K28C.chipHeight);
    EXPECT_TRUE(isSensorRegion(full, 0, 0, 1));

    EXPECT_EQ(camera->CCDisconnect(true), 0);
    EXPECT_FALSE(camera->linkedFlag());
    bool complete = false;
    EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), x2::ERR_NOLINK);
    destroy();
}

// The camera's accessories through the plug-in: the cooler regulates toward
// the set-point the host queries, the relays pulse the camera's guide pins,
// and the filter wheel moves and arrives while the host's sleeper waits.
TEST_F(HostSession, CoolerRelaysAndFilterWheel) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    ASSERT_NO_FATAL_FAILURE(expectCoolerRegulates());

    const size_t pulsesBefore = sentToCamera(GUIDE_REQUEST).size();
    EXPECT_EQ(camera->CCActivateRelays(5, 0, 0, 3, false), 0);
    const std::vector<Sent> pulses = sentToCamera(GUIDE_REQUEST);
    ASSERT_EQ(pulses.size(), pulsesBefore + 4);
    const GuidePin expected[] = {GUIDE_X_PLUS, GUIDE_X_PLUS, GUIDE_Y_MINUS, GUIDE_Y_MINUS};
    for (size_t i = 0; i < 4; ++i) {
        const Sent& s = pulses[pulsesBefore + i];
        EXPECT_EQ(s.index, expected[i].index) << i;
        EXPECT_EQ(s.data, std::vector<uint8_t>{uint8_t(expected[i].on | (i % 2))}) << i;
    }

    auto* wheel = view<x2::FilterWheelMoveToInterface>(x2::FILTER_WHEEL_MOVE_TO_ID);
    ASSERT_NE(wheel, nullptr);
    int slots = 0;
    EXPECT_EQ(wheel->filterCount(slots), 0);
    EXPECT_EQ(slots, 7);
    EXPECT_EQ(wheel->startFilterWheelMoveTo(4), 0) << "the wheel reported the position";
    bool arrived = false;
    EXPECT_EQ(wheel->isCompleteFilterWheelMoveTo(arrived), 0);
    EXPECT_TRUE(arrived);
    const std::vector<Sent> orders = sentToCamera(WHEEL_ORDER_REQUEST);
    bool ordered = false;
    for (const Sent& s : orders) ordered = ordered || s.data == std::vector<uint8_t>{'4'};
    EXPECT_TRUE(ordered);
    EXPECT_FALSE(record.sleeps.empty()) << "a three-slot move outlasts the first poll";

    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

TEST_F(HostSession, AbortFromAnotherThreadEndsTheReadout) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    ASSERT_NO_FATAL_FAILURE(expectAbortEndsTheReadout());
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

// The guider slot opens its settings dialog on the camera the imager slot
// has linked: the dialog reads the camera's ranges and leaves it open, so
// the imager's next exposure delivers.
TEST_F(HostSession, AnotherSlotsDialogLeavesTheLinkedCameraWorking) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    test::HostRecord guiderRecord;
    test::FakeServices guiderServices(guiderRecord);
    std::unique_ptr<x2::CameraDriverInterface> guider(makeObject(guiderServices, 1));
    ASSERT_NE(guider, nullptr);
    test::FakeDialogService& dialog = guiderServices.facade->addDialog();
    const std::string shown = chosenId;
    // The user picks the imager's camera in the guider's list; the timer
    // fills the controls from it.
    dialog.whileRunning = {
        [shown](test::FakeExchange& widgets, x2::X2GUIEventInterface&) {
            const std::vector<std::string>& items = widgets[x2::ui::CAMERA_LIST].items;
            const auto at = std::find(items.begin(), items.end(), shown);
            ASSERT_NE(at, items.end());
            widgets[x2::ui::CAMERA_LIST].currentIndex = int(at - items.begin());
        },
        test::FakeDialogService::fire(x2::ui::TIMER_EVENT),
    };
    dialog.pressOK = false;
    void* found = nullptr;
    ASSERT_EQ(guider->queryAbstraction(x2::MODAL_SETTINGS_DIALOG_ID, &found), 0);
    auto* settings = static_cast<x2::ModalSettingsDialogInterface*>(found);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->execModalSettingsDialog(), 0);
    EXPECT_GT(dialog.widgets.intOf(x2::ui::GAIN, x2::ui::MAXIMUM), 0) << "the dialog asked the camera";

    ASSERT_NO_FATAL_FAILURE(expose(1, 8, 4, 32, 16, 0.2));
    const HostPicture picture = readout(32, 16);
    EXPECT_TRUE(isSensorRegion(picture, 8, 4, 1));
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    guider.reset();
    destroy();
}

struct LargeSensorRow {
    const char* name;
    const HostCamera* camera;
};

void PrintTo(const LargeSensorRow& r, std::ostream* os) { *os << r.name; }

const LargeSensorRow LARGE_SENSOR_ROWS[] = {{"K42C", &K42C}, {"K36", &K36}, {"K82C", &K82C}};

class HostSessionLargeSensor : public HostSession, public ::testing::WithParamInterface<LargeSensorRow> {
protected:
    const HostCamera& hostCamera() const override { return *GetParam().camera; }
};

// A 2 x 2 sub-frame read into the host's buffer, the cooler, and an abort
// while the readout waits on the camera's DDR that leaves the next exposure
// good.
TEST_P(HostSessionLargeSensor, SubFrameCoolerAndAbort) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    int width = 0, height = 0;
    EXPECT_EQ(camera->CCGetChipSize(0, 0, 2, 2, false, width, height), 0);
    EXPECT_EQ(width, hostCamera().chipWidth / 2);
    EXPECT_EQ(height, hostCamera().chipHeight / 2);
    ASSERT_NO_FATAL_FAILURE(expose(2, 37, 21, 40, 24, 0.5));
    const HostPicture binned = readout(40, 24);
    EXPECT_TRUE(isSensorRegion(binned, 37 * 2, 21 * 2, 2));
    ASSERT_NO_FATAL_FAILURE(expectCoolerRegulates());
    ASSERT_NO_FATAL_FAILURE(expectAbortEndsTheReadout());
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

INSTANTIATE_TEST_SUITE_P(Models, HostSessionLargeSensor, ::testing::ValuesIn(LARGE_SENSOR_ROWS),
                         [](const ::testing::TestParamInfo<LargeSensorRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
