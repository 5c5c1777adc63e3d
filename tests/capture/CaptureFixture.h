// Script cameras in the device table, opened through the C API. The usual
// camera enters as a scan finds it: the factory builds a ScriptCamera for a
// simulated USB 3 camera of type SCRIPT_TYPE. Record layouts a scan never
// makes (the same id twice, a chosen bus) are placed by hand with plug().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "core/CYDEV.h"
#include "sdk/Callbacks.h"
#include "sdk/LibraryThreads.h"
#include "sdk/ModelFactory.h"
#include "sdk/Resource.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/SimBus.h"
#include "transport/PCIE.h"
#include "tests/capture/CallbackRecorder.h"
#include "tests/capture/ScriptCamera.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/LogCapture.h"
#include "zorvex.h"

namespace capturetest {

// The exposure waits, polls and pauses run this much faster than real time.
constexpr double TIME_SCALE = 20;
// A USB 3 type whose simulated camera is generic (its own class is not built).
constexpr uint32_t SCRIPT_TYPE = 4007;
constexpr uint32_t ERR = ZORVEX_ERROR;
// SetZORVEXCallBack's asynchronous mode (callbacks from a worker thread).
constexpr uint32_t ASYNC = 1;

class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tickOffset = platform::clock::tickOffset();
        platform::clock::setScale(TIME_SCALE);
        platform::recorder::clearAll();
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        numdev = 0;
        CallbackRecorder::clear();
        RegisterTestModelClass(SCRIPT_TYPE, [] { return new ScriptCamera; });
    }

    // The library's threads end before any camera goes; the cameras placed
    // by hand are taken out of the table, the rest are released by it.
    void TearDown() override {
        ZORVEXQuit();
        EXPECT_TRUE(CallbackRecorder::waitFor([] { return LibraryThreadsRunning() == 0; }, 60000));
        for (uint32_t i = 0; i < MAXDEVICE; ++i) {
            if (cameras[i] != nullptr) ResetDeviceRecord(i);
            cydev[i].isopen = 0;
        }
        ReleaseZORVEXResourceinside();
        for (auto& c : cameras) c.reset();
        sim::SimBus::instance().unplugAll();
        plugged.reset();
        RegisterTestModelClass(SCRIPT_TYPE, nullptr);
        platform::clock::setTickOffset(tickOffset);
        platform::clock::setScale(1);
    }

    // Starts the library (and its workers), lets a scan find one simulated
    // camera of the type and opens it: record 0, its handle.
    zorvex_handle* scanAndOpen(uint32_t type = SCRIPT_TYPE) {
        char id[ZORVEX_ID_LENGTH] = {};
        return test::plugScanAndOpen(type, "01", &plugged, id);
    }

    // A camera whose simulated sensor streams at its real frame rate (the
    // platform clock unscaled), found, opened and initialised.
    zorvex_handle* openStreamingCamera(uint32_t type) {
        platform::clock::setScale(1);
        zorvex_handle* h = scanAndOpen(type);
        if (h != nullptr) {
            EXPECT_EQ(InitZORVEX(h), 0u);
        }
        return h;
    }

    // A camera found in record `index`, placed by hand; WinUSB unless told
    // otherwise (the handle is no device: nothing reaches a bus; a PCIe
    // one is a camera object on no card).
    ScriptCamera& plug(uint32_t index, const std::string& id, uint8_t bus = ZORVEX_USBTYPE_WINUSB) {
        cameras[index] = std::make_unique<ScriptCamera>();
        ScriptCamera& camera = *cameras[index];
        camera.usbtype = bus;
        CYDEV& d = cydev[index];
        d.handle = handleOf(index, bus);
        d.qcam = &camera;
        d.bustype = bus;
        d.ioType = bus;
        std::snprintf(d.id, sizeof d.id, "%s", id.c_str());
        d.status = CAMERA_LOSE;
        numdev = numdev + 1;
        return camera;
    }

    // A fresh camera in record 0, open, in place of the one there (which the
    // record owned).
    ScriptCamera& replaceOpenCamera() {
        auto* fresh = new ScriptCamera;
        ZRVBASE* old = record().qcam.load();
        fresh->usbtype = old->usbtype;
        record().qcam = fresh;
        delete old;
        record().isopen = 1;
        record().status = CAMERA_ONLINE;
        return *fresh;
    }

    zorvex_handle* handleOf(uint32_t index, uint8_t bus = ZORVEX_USBTYPE_WINUSB) {
        if (bus == ZORVEX_USBTYPE_PCIE) return reinterpret_cast<zorvex_handle*>(&pcieHandles[index]);
        return reinterpret_cast<zorvex_handle*>(&handles[index]);
    }
    ScriptCamera& camera(uint32_t index = 0) { return *static_cast<ScriptCamera*>(cydev[index].qcam.load()); }
    static CYDEV& record(uint32_t index = 0) { return cydev[index]; }

    test::LogCapture log;
    std::shared_ptr<sim::SimDevice> plugged;            // the camera scanAndOpen plugged
    std::unique_ptr<ScriptCamera> cameras[MAXDEVICE];  // the ones placed by hand
    uint8_t handles[MAXDEVICE] = {};                    // their handles: addresses no record holds by chance
    ZRVPCIEHANDLE pcieHandles[MAXDEVICE];
    uint32_t tickOffset = 0;
};

// A camera a scan found, opened, its calls so far forgotten, and the
// caller's side of a frame read.
class OpenedCamera : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        h = scanAndOpen();
        camera().clearCalls();
    }

    uint32_t readSingle() { return GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame); }
    uint32_t readLive() { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame); }

    zorvex_handle* h = nullptr;
    uint32_t w = 0, ht = 0, bpp = 8, ch = 1;
    uint8_t frame[64] = {};
};

}  // namespace capturetest
