// Throughput of the DDR frame reader: one 16-bit 4720 x 3556 single shot (a
// large-sensor frame) waits in the simulated camera's DDR memory and is read
// out through ReadImageInDDR_Tarvos (80 KiB blocks over the CyUSB driver,
// the single-transfer slot and the frame assembly). Bytes per second of the
// frame are compared with memcpy of the same bytes measured in the same run
// (ratio_to_memcpy). The platform clock runs 100 times faster, so that the
// reader's level polls (300 ms steps) do not dominate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "platform/Clock.h"
#include "LiveFrameRate.h"
#include "core/CYDEV.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/usb3/FpgaWindowFamily.h"
#include "sim/bus/SimBus.h"
#include "sim/usb3/Usb3Camera.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t WIDTH = 4720, HEIGHT = 3556;
constexpr uint32_t RECORD = 0;
constexpr uint16_t PRODUCT = 0xC368;
constexpr double TIME_SCALE = 100;

// A large-sensor class offering no controls; the window the simulated camera
// frames (rows, row length in 16-byte units) is programmed once at the start.
class LargeSensor : public ZRVG3COOLBASE {
public:
    LargeSensor() {
        camx = ccdimagew = WIDTH;
        camy = ccdimageh = HEIGHT;
        chipoutputbits = cambits = 16;
        IsColor = 0;
        bulkinep = 0x81;
    }
    uint32_t IsChipHasFunction(uint32_t) override { return ZORVEX_ERROR; }
};

class DdrCamera {
public:
    bool start() {
        sim::Usb3CameraConfig config;
        config.productId = PRODUCT;
        config.family = std::make_shared<const sim::FpgaWindowFamily>(sim::FpgaWindowSettings{});
        simcam_ = std::make_shared<sim::Usb3Camera>(std::move(config));
        simcam_->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81).bulkOut(0x01));
        driver_ = sim::CyUsbDriver::plug("BENCHDDR", simcam_);
        if (!driver_) return false;
        device_ = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        if (!device_->Open(0)) return false;
        CYDEV& d = cydev[RECORD];
        d.handle = device_.get();
        d.qcam = &object_;
        d.vid = 0x1618;
        d.pid = PRODUCT;
        d.ioType = ZORVEX_USBTYPE_CYUSB;
        d.asyncio = &d.streamreader;
        if (!InitTransfer(device_.get()) || object_.AllocImageBuffers() != 0) return false;
        void* h = device_.get();
        object_.EnableFPGADDR(h);
        object_.SetFPGASingleMode(h);
        object_.SetFPGABitsMode(h, 16);
        object_.SetFPGAFrameSize(h, WIDTH * 2 / 16, HEIGHT);
        object_.SetFPGAVMAX(h, 10);
        object_.SetFPGAHMAX(h, 75);  // an exposure of 10 us
        return true;
    }

    // Takes one shot and waits until it is all in the DDR.
    void shoot() {
        void* h = device_.get();
        const uint32_t shots = simcam_->shotsTaken();
        object_.StopFPGARun(h);
        object_.StartFPGARun(h);
        while (simcam_->shotsTaken() == shots || simcam_->ddrLevel() == 0) std::this_thread::yield();
    }

    uint32_t read() {
        return object_.ReadImageInDDR_Tarvos(device_.get(), WIDTH, HEIGHT, 16, 1, 1, 1, 2048, 0, nullptr, 0);
    }

    void stop() {
        CYDEV& d = cydev[RECORD];
        QUsbStopReadRawDataSingle(&d.streamreader);
        d.streamreader.device = nullptr;
        device_.reset();
        sim::SimBus::instance().unplugAll();
        d.asyncio = nullptr;
        ResetDeviceRecord(RECORD);
    }

private:
    LargeSensor object_;
    std::shared_ptr<sim::Usb3Camera> simcam_;
    std::shared_ptr<sim::CyUsbDriver> driver_;
    std::unique_ptr<CCyUSBDevice> device_;
};

void BM_DDRReader(benchmark::State& state) {
    const size_t frame = size_t(WIDTH) * HEIGHT * 2;
    const double baseline = double(frame) / bench::memcpySeconds(frame);
    platform::clock::setScale(TIME_SCALE);
    DdrCamera camera;
    if (!camera.start()) {
        camera.stop();
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        camera.shoot();
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(camera.read());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    camera.stop();
    platform::clock::setScale(1);
    const double bytes = double(frame) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["ratio_to_memcpy"] = bytes / seconds / baseline;
}
BENCHMARK(BM_DDRReader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

ZORVEX_BENCHMARK_MAIN()
