// One simulated camera driven through the C API alone, the way a capture
// program drives it: plugged on the simulated bus, found by a scan, opened by
// its id and initialised, then read single and live, each picture checked
// against the coordinate pattern the camera sent. A family's end-to-end test
// derives from CameraApiFixture, sets significantBits for its sensor and
// keeps a table of its models and geometries:
//
//     class MyFamily : public test::CameraApiFixture, public testing::WithParamInterface<Row> {};
//     TEST_P(MyFamily, Frames) {
//         ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
//         ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {37, 21, 64, 40}));
//         ExpZORVEXSingleFrame(h);
//         test::Picture p;
//         ASSERT_EQ(readSingle(&p), 0u);
//         expectSensor(p, 1, 37, 21);   // frame number, -1 and a failure when no frame matches
//     }
//
// Only the simulated camera (`device`, `simcam`) is reached behind the API:
// its request log, registers and frame count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "core/CYDEV.h"
#include "core/FrameMemory.h"
#include "sdk/LibraryThreads.h"
#include "sdk/Resource.h"
#include "sdk/ZRVBASE.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/PagesAhead.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/WinUsbDevice.h"
#include "sim/camera/FrameTimes.h"
#include "sim/cooled/CooledPcieCamera.h"
#include "sim/usb2/Usb2Camera.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/support/FramePattern.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Wait.h"
#include "zorvex.h"

namespace test {

// Longest a frame or a condition may take on a loaded machine (platform ms).
constexpr double CAMERA_PATIENCE_MS = 120000;

// Plugs a simulated camera of the type, starts the library and lets a scan
// find it (the only camera); `id` receives the id the scan gave. Answers the
// plugged camera's driver: null, with a failure, when a step fails.
inline std::shared_ptr<sim::SimDevice> plugAndScan(uint32_t type, const std::string& serial,
                                                   char (&id)[ZORVEX_ID_LENGTH]) {
    std::shared_ptr<sim::SimDevice> plugged = sim::plugCamera(type, serial);
    EXPECT_NE(plugged, nullptr) << "no simulated camera of type " << type;
    if (plugged == nullptr) return nullptr;
    EXPECT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(ScanZORVEX(), 1u);
    EXPECT_EQ(GetZORVEXId(0, id), 0u);
    return plugged;
}

// plugAndScan, then opens the camera by its id. Answers the handle: null,
// with a failure, when a step fails.
inline zorvex_handle* plugScanAndOpen(uint32_t type, const std::string& serial,
                                      std::shared_ptr<sim::SimDevice>* plugged, char (&id)[ZORVEX_ID_LENGTH]) {
    *plugged = plugAndScan(type, serial, id);
    if (*plugged == nullptr) return nullptr;
    zorvex_handle* h = OpenZORVEX(id);
    EXPECT_NE(h, nullptr);
    return h;
}

// A row of a table over camera types: the name its cases carry ("LargeSensor"
// in those that open a large sensor) and the type code.
struct NamedType {
    const char* name;
    uint32_t type;
};
inline void PrintTo(const NamedType& row, std::ostream* os) { *os << row.name; }
inline std::string namedTypeName(const ::testing::TestParamInfo<NamedType>& info) { return info.param.name; }

class CameraApiFixture : public ::testing::Test {
protected:
    // The clock runs at the real rate, so that a simulated sensor keeps its
    // frame rate; speed it up (platform::clock::setScale) around long waits.
    // The frames an earlier camera of the process sent are forgotten: a new
    // one numbers its own from 0.
    void SetUp() override {
        platform::clock::setScale(1);
        platform::recorder::clearAll();
        sim::forgetExposures();
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        numdev = 0;
    }

    // Closes the camera open() opened and releases the library; its threads
    // end (within a minute of real time, whatever speed the test left the
    // clock at) before the simulated camera is unplugged.
    void TearDown() override {
        platform::clock::setScale(1);
        if (h != nullptr) {
            EXPECT_EQ(CloseZORVEX(h), 0u);
        }
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        ZORVEXQuit();
        EXPECT_TRUE(waitFor([] { return LibraryThreadsRunning() == 0; }, 60000));
        for (CYDEV& d : cydev) d.isopen = 0;
        ReleaseZORVEXResourceinside();
        sim::SimBus::instance().unplugAll();
        simcam = nullptr;
        usb2cam = nullptr;
        device.reset();
    }

    // Plugs a camera of the type and scans (plugAndScan); `id`, `device`
    // and `simcam` describe it.
    void plugAndScan(uint32_t type, const std::string& serial = "0A1B2C") {
        device = test::plugAndScan(type, serial, id);
        ASSERT_NE(device, nullptr);
        simcam = usb3Camera(*device);
        usb2cam = cameraOf<sim::Usb2Camera>(*device);
    }

    // plugAndScan, then OpenZORVEX by the id: `h`.
    void plugAndOpen(uint32_t type, const std::string& serial = "0A1B2C") {
        ASSERT_NO_FATAL_FAILURE(plugAndScan(type, serial));
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
    }

    // plugAndOpen, then InitZORVEX; the request log holds what came after.
    void open(uint32_t type, const std::string& serial = "0A1B2C") {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(type, serial));
        ASSERT_EQ(InitZORVEX(h), 0u);
        device->log().clear();
    }

    // Depth, binning and region, as a capture program sets them up.
    void setUp(uint32_t bits, uint32_t bin, const Region& r) {
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    }

    // GetZORVEXEffectiveArea and GetZORVEXOverScanArea read these areas.
    void expectAreas(const Region& effective, const Region& overscan) {
        Region e{}, o{};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        ASSERT_EQ(GetZORVEXOverScanArea(h, &o.x, &o.y, &o.xsize, &o.ysize), 0u);
        const auto values = [](const Region& a) { return std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}); };
        EXPECT_EQ(values(e), values(effective)) << "effective area";
        EXPECT_EQ(values(o), values(overscan)) << "overscan area";
    }

    // One GetZORVEXSingleFrame into a buffer of GetZORVEXMemLength bytes.
    // The library's default limit is platform time: on a sped-up clock the
    // read gets it stretched by the speed, so that a starved process does not
    // pass it; a limit the test set stays.
    uint32_t readSingle(Picture* p) {
        const StretchedLimit stretched(*this);
        const uint32_t result = GetZORVEXSingleFrame(h, &p->width, &p->height, &p->bpp, &p->channels, frameBuffer());
        keepPicture(p, result);
        return result;
    }

    // ExpZORVEXSingleFrame with the default limit stretched as readSingle
    // stretches it: cameras that wait for a warm-up frame as the exposure
    // begins wait against that limit.
    uint32_t exposeSingle() {
        const StretchedLimit stretched(*this);
        return ExpZORVEXSingleFrame(h);
    }

    // The library's default single-frame limit times the clock's speed while
    // it lives, when the clock runs fast and the test set no limit.
    class StretchedLimit {
    public:
        explicit StretchedLimit(CameraApiFixture& f)
            : f_(f), on_(platform::clock::scale() > 1 && f.defaultSingleFrameLimit()) {
            if (on_) {
                SetZORVEXSingleFrameTimeOut(
                    f_.h, static_cast<uint32_t>(ZORVEX_SINGLEFRAME_TIMEOUT_DEFAULT * platform::clock::scale()));
            }
        }
        ~StretchedLimit() {
            if (on_) SetZORVEXSingleFrameTimeOut(f_.h, 0);
        }
        StretchedLimit(const StretchedLimit&) = delete;
        StretchedLimit& operator=(const StretchedLimit&) = delete;

    private:
        CameraApiFixture& f_;
        const bool on_;
    };

    bool defaultSingleFrameLimit() const {
        const uint32_t index = ZORVEX_handle2index(h);
        if (index >= MAXDEVICE) return false;
        const ZRVBASE* camera = cydev[index].qcam.load();
        return camera != nullptr && camera->singleframetimeout.load() == 0;
    }

    // Polls GetZORVEXLiveFrame until a frame is delivered (0) or the
    // patience ends (ZORVEX_ERROR); counts in `skipped` the answers that said
    // a frame was read and dropped (its byte count).
    uint32_t readLive(Picture* p, int* skipped = nullptr) {
        uint8_t* buffer = frameBuffer();
        uint32_t result = ZORVEX_ERROR;
        const bool done = waitFor([&] {
            result = GetZORVEXLiveFrame(h, &p->width, &p->height, &p->bpp, &p->channels, buffer);
            if (result != 0 && result != ZORVEX_ERROR && skipped != nullptr) ++*skipped;
            return result == 0;
        }, CAMERA_PATIENCE_MS);
        if (!done) result = ZORVEX_ERROR;
        keepPicture(p, result);
        return result;
    }

    // Reads `frames` live pictures while a second thread, as a program's UI
    // thread, calls change(1), change(2), ..., waiting for a frame between
    // calls so that the stream delivers while it runs; a picture `shown`
    // refuses fails the test. Answers the pictures read.
    int readLiveBesideSetters(int frames, const std::function<void(size_t)>& change,
                              const std::function<bool(const Picture&)>& shown) {
        std::atomic<int> read{0};
        std::atomic<bool> done{false};
        std::thread ui([&] {
            for (size_t n = 1; !done; ++n) {
                change(n);
                const int seen = read;
                waitFor([&] { return done || read != seen; }, CAMERA_PATIENCE_MS);
            }
        });
        for (int i = 0; i < frames; ++i) {
            Picture p;
            if (readLive(&p) != 0) break;
            if (!shown(p)) {
                ADD_FAILURE() << "frame " << i << ": " << p.width << " x " << p.height << ", " << p.bpp
                              << " bits, shows no geometry of that size";
            }
            ++read;
        }
        done = true;
        ui.join();
        return read;
    }

    // The buffer frames are read into: the camera's memory length, made
    // (and zeroed) once per camera rather than for every frame, which for a
    // large sensor is hundreds of MiB.
    // A lost camera answers ZORVEX_ERROR for its length: the buffer stays.
    uint8_t* frameBuffer() {
        const uint32_t length = GetZORVEXMemLength(h);
        if (readBufferSize_ < length && length != ZORVEX_ERROR) {
            // Zeroed pages of the buffer's own, as the library keeps frames,
            // mapped in one call rather than page by page as the first frame
            // lands.
            readBuffer_.reset(NewFrameMemory(length));
            readBufferSize_ = readBuffer_ != nullptr ? length : 0;
            sim::mapPagesAhead(readBuffer_.get(), readBufferSize_);
        }
        return readBuffer_.get();
    }

    size_t frameBufferSize() const { return readBufferSize_; }

    // Frames the simulated camera has made (behind a PCIe card: since its
    // counter last restarted); 0 for a camera that records no frames it sends.
    uint32_t framesMade() const {
        if (simcam != nullptr) return simcam->framesMade();
        if (usb2cam != nullptr) return usb2cam->framesMade();
        return device != nullptr ? sim::cooledPcieRecord(*device).framesMade : 0;
    }

    // The delivered picture's bytes into `p` (none when the read failed),
    // and the frames the camera had made by then.
    void keepPicture(Picture* p, uint32_t result) const {
        p->madeAtRead = result == 0 ? framesMade() : 0;
        const uint64_t bytes = result != 0 ? 0
                                           : uint64_t(p->width) * p->height * (p->channels == 0 ? 1 : p->channels) *
                                                 (p->bpp > 8 ? 2 : 1);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, readBufferSize_));
        // memcpy: the sanitizer's memmove, which a range copy takes, goes
        // byte by byte through a large sensor's picture.
        if (p->data.capacity() < n) {
            p->data.reserve(n);
            sim::mapPagesAhead(p->data.data(), n);
        }
        p->data.resize(n);
        if (n > 0) std::memcpy(p->data.data(), readBuffer_.get(), n);
    }

    // The frame of the camera the one-channel picture is: binned bin x bin
    // from sensor pixel (x0, y0) on, samples of its depth with
    // significantBits in a 16-bit one, apart from the overwritten ones.
    // -1, and a failure, when none of the frames made so far matches.
    int64_t expectSensor(const Picture& p, uint32_t bin, uint32_t x0, uint32_t y0,
                         const Overwritten& overwritten = nullptr) const {
        return expectFrame(p, binnedSensor(p.bpp, significantBits, bin, x0, y0), overwritten);
    }

    // The frame of the camera the one-channel picture is, by the rule.
    int64_t expectFrame(const Picture& p, const SampleRule& rule, const Overwritten& overwritten = nullptr) const {
        if (simcam == nullptr && usb2cam == nullptr) {
            ADD_FAILURE() << "the frame check needs a simulated USB3 or USB2 camera";
            return -1;
        }
        EXPECT_EQ(p.channels, 1u);
        const int64_t n = frameOf(p, framesMade(), rule, overwritten);
        EXPECT_GE(n, 0) << "no frame of the camera matches the " << p.width << " x " << p.height << " picture";
        return n;
    }

    // The camera regulates toward the target by itself, on a clock 1000
    // times faster: cooling down within a minute, there within five, at a
    // power above 100.
    // The clock runs fast, so the waits are for the state, not for a time:
    // a loaded host runs fewer regulation steps in a platform minute.
    void expectCoolerReaches(double target) {
        const double ambient = GetZORVEXParam(h, CONTROL_COOLTEMP);
        platform::clock::setScale(200);
        ASSERT_EQ(ControlZORVEXTemp(h, target), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), target);
        EXPECT_TRUE(waitFor([&] { return GetZORVEXParam(h, CONTROL_COOLTEMP) < ambient - 5; }, 60000))
            << "cooling down";
        EXPECT_TRUE(waitFor(
            [&] {
                return std::fabs(GetZORVEXParam(h, CONTROL_COOLTEMP) - target) <= 0.3 &&
                       GetZORVEXParam(h, CONTROL_COOLPWM) > 100.0;
            },
            240000))
            << "held at the target with power on: " << GetZORVEXParam(h, CONTROL_COOLTEMP) << " C, power "
            << GetZORVEXParam(h, CONTROL_COOLPWM);
    }

    // As expectCoolerReaches; then a fixed power of 0 lets it drift back
    // toward ambient.
    void expectCoolerRegulatesToward(double target) {
        const double ambient = GetZORVEXParam(h, CONTROL_COOLTEMP);
        ASSERT_NO_FATAL_FAILURE(expectCoolerReaches(target));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
        EXPECT_TRUE(waitFor([&] { return GetZORVEXParam(h, CONTROL_COOLTEMP) > ambient - 5; }, 300000));
    }

    // The wheel on the camera's port moves to the slot when told (by the
    // order control, or by a one-character order) and reports it once it
    // stands.
    void expectWheelMovesTo(char slot, bool byControl) {
        platform::clock::setScale(20);
        EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
        if (byControl) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, slot), 0u);
        } else {
            char order[] = {slot, 0};
            ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
        }
        const std::vector<sim::LogEntry> orders = controls(0xC1);
        ASSERT_FALSE(orders.empty());
        EXPECT_EQ(orders.back().data, std::vector<uint8_t>{static_cast<uint8_t>(slot)});
        ASSERT_TRUE(waitFor([&] { return simcam != nullptr && !simcam->wheelMoving(); }, CAMERA_PATIENCE_MS));
        char status = 0;
        ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
        EXPECT_EQ(status, slot);
    }

    // The simulated camera behind a CyUSB or WinUSB device, if it is one.
    template <class Camera>
    static Camera* cameraOf(sim::SimDevice& d) {
        if (auto* driver = dynamic_cast<sim::CyUsbDriver*>(&d)) return dynamic_cast<Camera*>(&driver->function());
        if (auto* winusb = dynamic_cast<sim::WinUsbDevice*>(&d)) return dynamic_cast<Camera*>(&winusb->function());
        return nullptr;
    }

    // Vendor requests of one code the camera received since the log was cleared.
    std::vector<sim::LogEntry> controls(uint8_t request) const { return device->log().controls(request); }

    static CYDEV& record(uint32_t index = 0) { return cydev[index]; }

    test::LogCapture log;
    uint32_t significantBits = 16;            // of a 16-bit sample, as the family's sensor sends them
    std::shared_ptr<sim::SimDevice> device;   // the plugged camera's driver
    sim::Usb3Camera* simcam = nullptr;        // its USB3 camera; null for other kinds
    sim::Usb2Camera* usb2cam = nullptr;       // its USB2 camera; null for other kinds
    char id[ZORVEX_ID_LENGTH] = {};
    zorvex_handle* h = nullptr;

private:
    struct Free {
        void operator()(uint8_t* p) const { FreeFrameMemory(p); }
    };
    std::unique_ptr<uint8_t, Free> readBuffer_;
    size_t readBufferSize_ = 0;

    static sim::Usb3Camera* usb3Camera(sim::SimDevice& d) { return cameraOf<sim::Usb3Camera>(d); }
};

}  // namespace test
