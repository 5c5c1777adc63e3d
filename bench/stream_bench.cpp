// Throughput of the stream reader: generated 16-bit frames from a simulated
// camera go through the CyUSB driver, the sixteen-transfer ring, the I/O
// thread's parser and the frame queue to a consumer that reads whole frames.
// Bytes per second of frames read are compared with memcpy of the same frame
// size measured in the same run (ratio_to_memcpy: one plain copy of each
// frame; the path itself copies each frame four times: the simulated link,
// the assembly buffer, into and out of the queue) and with a USB 3 link of
// 400 MB/s (ratio_to_usb3_line: above 1 means the reader keeps up with it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "LiveFrameRate.h"
#include "core/CYDEV.h"
#include "sdk/ZRVBASE.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/camera/FrameStream.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/UsbCamera.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t VENDOR = 0x1618;
constexpr uint16_t PRODUCT = 0xC368;  // EE ending, image at the run's start
constexpr uint32_t RECORD = 0;
constexpr double USB3_LINE = 400e6;   // bytes per second
constexpr uint32_t DISTINCT_FRAMES = 2;

// Bytes per second of memcpy of one frame into another buffer.
double memcpyRate(size_t frame) { return double(frame) / bench::memcpySeconds(frame); }

// A streaming camera bound to the record, from plug to stop.
class LiveCamera {
public:
    LiveCamera(uint32_t width, uint32_t height) : format_(sim::FrameFormat::ee(width, height, 16, 0)) {}

    bool start() {
        camera_ = std::make_shared<sim::UsbCamera>(VENDOR, PRODUCT);
        camera_->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81).bulkOut(0x01));
        driver_ = sim::CyUsbDriver::plug("BENCHCAM", camera_);
        if (!driver_) return false;
        device_ = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        if (!device_->Open(0)) return false;
        CYDEV& d = cydev[RECORD];
        d.handle = device_.get();
        d.vid = VENDOR;
        d.pid = PRODUCT;
        d.ioType = ZORVEX_USBTYPE_CYUSB;
        d.asyncio = &d.streamreader;
        // A monochrome sensor of the frame's size sizes the assembly buffer.
        object_ = std::make_unique<ZRVBASE>();
        object_->IsColor = 0;
        object_->ccdimagew = format_.width;
        object_->ccdimageh = format_.height;
        d.qcam = object_.get();
        if (!d.imagequeue.Initialize((format_.width + 100) * (format_.height + 100) * 4)) return false;
        if (!InitTransfer(device_.get())) return false;
        stream_ = std::make_unique<sim::FrameStream>(format_, DISTINCT_FRAMES);
        if (!stream_->attach(camera_, 0, 0)) return false;
        return InitAsyQCamLive(device_.get(), int32_t(format_.width), int32_t(format_.height), 16, 0) == 0 &&
               BeginAsyQCamLive(device_.get());
    }

    // Spins until the queue gives a whole frame.
    void readFrame(uint8_t* destination) {
        const uint32_t frame = uint32_t(format_.frameLength());
        while (ReadAsyQCamLiveFrame(device_.get(), destination) != frame) std::this_thread::yield();
    }

    // Leaves the record free for the next run.
    void stop() {
        CYDEV& d = cydev[RECORD];
        if (device_) StopAsyQCamLive(device_.get());
        stream_.reset();
        d.streamreader.device = nullptr;
        device_.reset();
        sim::SimBus::instance().unplugAll();
        ReleaseAsyQCamBuffer(RECORD);
        d.imagequeue.Free();
        d.asyncio = nullptr;
        ResetDeviceRecord(RECORD);
    }

    size_t frameLength() const { return format_.frameLength(); }

private:
    sim::FrameFormat format_;
    std::shared_ptr<sim::UsbCamera> camera_;
    std::shared_ptr<sim::CyUsbDriver> driver_;
    std::unique_ptr<CCyUSBDevice> device_;
    std::unique_ptr<ZRVBASE> object_;
    std::unique_ptr<sim::FrameStream> stream_;
};

void BM_StreamReader(benchmark::State& state) {
    LiveCamera live(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const size_t frame = live.frameLength();
    const double baseline = memcpyRate(frame);
    if (!live.start()) {
        live.stop();
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    std::vector<uint8_t> destination(frame);
    // Until the queue's ring has been written all round: its pages are then
    // faulted in, as in a stream that has run for a while.
    const size_t warmUp = cydev[RECORD].imagequeue.m_nsize / frame + 2;
    for (size_t i = 0; i < warmUp; ++i) live.readFrame(destination.data());
    const auto start = Clock::now();
    for (auto _ : state) {
        live.readFrame(destination.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    live.stop();
    const double bytes = double(frame) * double(state.iterations());
    const double rate = bytes / seconds;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["ratio_to_memcpy"] = rate / baseline;
    state.counters["ratio_to_usb3_line"] = rate / USB3_LINE;
}
BENCHMARK(BM_StreamReader)->Args({4096, 4096})->Args({1920, 1080})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
