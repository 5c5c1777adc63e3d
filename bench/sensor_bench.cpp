// Live 16-bit frames of the 3056 x 2048 sensor camera at its full window
// (3096 x 2095 samples) through the whole path: the simulated camera makes
// each frame from the registers the class wrote, the CyUSB driver and the
// transfer ring carry it, the reader cuts it into the queue, and
// GetLiveFrame byte-swaps it and copies the region out. The platform clock
// runs fast, so the camera's frame period does not limit the rate.
// Reported: frames per second, CPU time per frame (the whole process, the
// simulated camera included, and the reading thread alone), and the time per
// frame as a ratio to memcpy of the frame's bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "LiveFrameRate.h"
#include "cameras/usb3/ZRVG3K80Models.h"
#include "platform/Clock.h"
#include "core/CYDEV.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/usb3/UncooledSensorCameras.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t RECORD = 0;
constexpr uint32_t TYPE = 4008;
constexpr double CLOCK_SCALE = 1000;

// The camera object in record 0 in front of its simulated camera, streaming
// live at the full window, 16 bits.
class LiveK80 {
public:
    bool start() {
        simcam_ = sim::makeUncooledSensorCamera(TYPE);
        driver_ = sim::CyUsbDriver::plug("ZRVG3K80M", simcam_);
        if (!driver_) return false;
        device_ = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        if (!device_->Open(0)) return false;
        cam_ = std::make_unique<ZRVG3K80M>();
        cam_->camtype = TYPE;
        cam_->isfx3 = 1;
        cam_->IsColor = 0;
        cam_->usbtype = ZORVEX_USBTYPE_CYUSB;
        cam_->is_superspeed = device_->bSuperSpeed ? 1 : 0;
        CYDEV& d = cydev[RECORD];
        ResetDeviceRecord(RECORD);
        d.handle = device_.get();
        d.qcam = cam_.get();
        d.vid = simcam_->vendorId();
        d.pid = simcam_->productId();
        d.bustype = d.ioType = ZORVEX_USBTYPE_CYUSB;
        d.asyncio = &d.streamreader;
        if (!InitTransfer(device_.get())) return false;
        if (!d.imagequeue.Initialize((cam_->ccdimagew + 100) * (cam_->ccdimageh + 100) * 4)) return false;
        d.status = CAMERA_ONLINE;
        d.isopen = 1;
        if (cam_->AllocImageBuffers() != 0) return false;
        void* h = device_.get();
        cam_->SetStreamMode(h, 1);
        if (cam_->InitChipRegs(h) != 0 || cam_->SetChipUSBTraffic(h, 0) != 0 ||
            cam_->SetChipBitsMode(h, 16) != 0 || cam_->SetChipResolution(h, 0, 0, 3056, 2048) != 0 ||
            cam_->SetChipExposeTime(h, 1000) != 0) {
            return false;
        }
        output_.assign(cam_->GetChipMemoryLength(), 0);
        return cam_->BeginLiveExposure(h) == 0 && cam_->chipoutputsizex == 3096 && cam_->chipoutputsizey == 2095;
    }

    // Polls until a frame is delivered; false when none came in a while.
    bool readFrame() {
        const auto end = Clock::now() + std::chrono::seconds(30);
        uint32_t w = 0, h = 0, bpp = 0, channels = 0;
        while (Clock::now() < end) {
            if (cam_->GetLiveFrame(device_.get(), &w, &h, &bpp, &channels, output_.data()) == 0) {
                clearChangeFlags();
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    size_t frameBytes() const { return size_t(3096) * 2095 * 2; }

    void stop() {
        CYDEV& d = cydev[RECORD];
        if (device_) StopAsyQCamLive(device_.get());
        d.streamreader.device = nullptr;
        ReleaseAsyQCamBuffer(RECORD);
        ResetDeviceRecord(RECORD);
        d.imagequeue.Free();
        d.asyncio = nullptr;
        cam_.reset();
        device_.reset();
        sim::SimBus::instance().unplugAll();
        simcam_.reset();
    }

private:
    // No frame is dropped for a change once the stream runs.
    void clearChangeFlags() {
        for (auto* flag : {&cam_->isexposureupdate, &cam_->isgainupdate, &cam_->iswbupdate, &cam_->isoffsetupdate,
                           &cam_->isbitsupdate, &cam_->isspeedupdate, &cam_->isresolutionupdate,
                           &cam_->isusbtrafficupdate}) {
            *flag = 0;
        }
    }

    std::shared_ptr<sim::Usb3Camera> simcam_;
    std::shared_ptr<sim::CyUsbDriver> driver_;
    std::unique_ptr<CCyUSBDevice> device_;
    std::unique_ptr<ZRVG3K80M> cam_;
    std::vector<uint8_t> output_;
};

void BM_K80LiveFullWindow16Bit(benchmark::State& state) {
    platform::clock::setScale(CLOCK_SCALE);
    LiveK80 live;
    const double baseline = bench::memcpySeconds(live.frameBytes());
    if (!live.start()) {
        live.stop();
        state.SkipWithError("the simulated camera did not stream");
        return;
    }
    // Until the queue's ring has been written all round.
    for (int i = 0; i < 4; ++i) {
        if (!live.readFrame()) {
            live.stop();
            state.SkipWithError("no live frame");
            return;
        }
    }
    bench::measureLiveFrames(state, live.frameBytes(), baseline, [&] { return live.readFrame(); });
    live.stop();
    platform::clock::setScale(1);
}
BENCHMARK(BM_K80LiveFullWindow16Bit)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
