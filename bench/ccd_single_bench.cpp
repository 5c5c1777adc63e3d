// Single frames of the streamed CCD cameras through the whole path a capture
// program uses: the largest frame (ZRVK19 in 1 x 1, 6656 x 4452 16-bit
// samples) taken by the stream reader out of its 512 KiB patches, converted,
// cut to the region and repaired at two defect columns the camera's memory
// lists; and the folded camera's 1 x 1 frame (ZRVK47AD) read as one counted
// packet, unfolded and joined across its dead columns. Each iteration is one
// ExpZORVEXSingleFrame and GetZORVEXSingleFrame; the simulated camera makes
// every frame pixel by pixel, which the process CPU time includes. The
// exposures are 1 ms and the ZRVK19 sends its patches without a pause, so
// the camera's timing hardly limits the rate; the clock keeps real time, so
// the frame and packet time-outs do not pass while a frame is built.
// Reported per camera: frames per second, CPU time per frame (the process,
// and the calling thread alone, which polls without a pause while a short
// exposure's frame is on its way) and the time per frame as a ratio to a
// memcpy of the frame's bytes on the wire, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "LiveFrameRate.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/ccd/CcdCamera.h"
#include "zorvex.h"

namespace {

struct Setup {
    uint32_t type;
    const char* prefix;
    uint32_t width, height, bits;
    size_t wireBytes;
};
// ZRVK19: 4452 lines of 6656 samples padded to whole 512 KiB patches, of
// which the 24 extra lines are cut; ZRVK47AD: 3327 rows of 5120 bytes.
constexpr Setup LARGEST{907, "ZRVK19M-", 6656, 4452, 16, size_t(114) * 0x80000};
constexpr Setup FOLDED{9009, "ZRVK47AD-M-", 4979, 3328, 8, size_t(5120) * 3327};

// Two defect columns the host repairs in every ZRVK19 frame: column 1000
// (rows 0..3999) and columns 3000, 3001 (rows 100..1999).
const std::vector<uint8_t> DEFECT_RECORD = {'#', 'D', 'F', 'C', 2,       //
                                            0x03, 0xE8, 0, 0, 1, 0x0F, 0xA0,  //
                                            0x0B, 0xB8, 0, 100, 2, 0x07, 0xD0};

class SingleCamera {
public:
    explicit SingleCamera(const Setup& s) : s_(s) {}

    bool open(uint32_t found) {
        for (uint32_t i = 0; i < found && h_ == nullptr; ++i) {
            char id[ZORVEX_ID_LENGTH] = {};
            if (GetZORVEXId(i, id) == 0 && std::string(id).rfind(s_.prefix, 0) == 0) h_ = OpenZORVEX(id);
        }
        if (h_ == nullptr || InitZORVEX(h_) != 0 || SetZORVEXStreamMode(h_, ZORVEX_STREAM_SINGLE) != 0 ||
            SetZORVEXBinMode(h_, 1, 1) != 0 || SetZORVEXParam(h_, CONTROL_EXPOSETIME, 1000) != 0) {
            return false;
        }
        output_.assign(GetZORVEXMemLength(h_), 0);
        return true;
    }

    bool readFrame() {
        const uint32_t begun = ExpZORVEXSingleFrame(h_);
        if (begun != 0 && begun != ZORVEX_READ_DIRECTLY) return false;
        uint32_t w = 0, h = 0, bpp = 0, channels = 0;
        return GetZORVEXSingleFrame(h_, &w, &h, &bpp, &channels, output_.data()) == 0 && w == s_.width &&
               h == s_.height && bpp == s_.bits;
    }

    void close() {
        if (h_ != nullptr) CloseZORVEX(h_);
        h_ = nullptr;
    }

    const Setup& setup() const { return s_; }

private:
    Setup s_;
    zorvex_handle* h_ = nullptr;
    std::vector<uint8_t> output_;
};

SingleCamera* cameras[2] = {};  // opened once in main: the library starts once per process

void BM_CcdSingleFrame(benchmark::State& state) {
    SingleCamera& camera = *cameras[state.range(0)];
    const double baseline = bench::memcpySeconds(camera.setup().wireBytes);
    if (!camera.readFrame()) {
        state.SkipWithError("no single frame");
        return;
    }
    bench::measureLiveFrames(state, camera.setup().wireBytes, baseline, [&camera] { return camera.readFrame(); });
}
// camera 0: ZRVK19 1 x 1 with two defect columns; 1: ZRVK47AD 1 x 1.
BENCHMARK(BM_CcdSingleFrame)->ArgName("camera")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Lists the defect columns in the ZRVK19's memory before the library reads
// it; the patches follow each other without a pause.
bool plugLargest() {
    std::shared_ptr<sim::SimDevice> device = sim::plugCamera(LARGEST.type, "");
    auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get());
    auto* camera = driver != nullptr ? dynamic_cast<sim::CcdCamera*>(&driver->function()) : nullptr;
    if (camera == nullptr) return false;
    std::vector<uint8_t> memory(sim::CcdCamera::kMemoryBytes, 0);
    std::copy(DEFECT_RECORD.begin(), DEFECT_RECORD.end(), memory.begin());
    camera->setMemory(memory);
    camera->setPatchMs(0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) return 1;
    SingleCamera largest(LARGEST), folded(FOLDED);
    cameras[0] = &largest;
    cameras[1] = &folded;
    const bool plugged = plugLargest() && sim::plugCamera(FOLDED.type, "") != nullptr;
    const uint32_t found = plugged && InitZORVEXResource() == 0 ? ScanZORVEX() : 0;
    const bool opened = found == 2 && largest.open(found) && folded.open(found);
    if (opened) bench::run();
    largest.close();
    folded.close();
    ReleaseZORVEXResource();
    sim::SimBus::instance().unplugAll();
    if (!opened) std::fprintf(stderr, "the simulated cameras did not open\n");
    return opened ? 0 : 1;
}
