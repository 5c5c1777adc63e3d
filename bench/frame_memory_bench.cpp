// Fresh memory a single frame costs, through the C API, on the frame paths
// that read through a block or scratch area of their own: the PCIe
// 9600 x 6422 camera (1712899587; a 1700-row window spanning three of the
// card's 15 MiB blocks, and a 300-row one in a single block), the older
// four-channel CCD camera (893; its whole 2816 x 3940 frame unscrambled
// through an intermediate one) and the CCD camera that sends its 17 MB
// frame as one packet (9009), each at its shortest exposure on a clock 50
// times faster than real time.
// Each camera runs twice: with the C library's allocator as it starts (it
// learns to keep a freed block as large as the last one, below 32 MiB, so a
// block freed and asked for again every frame mostly finds its pages still
// mapped), then with its mapping threshold fixed at its default 128 KiB, as
// in any program that sets one of its tunings (every larger block is then
// mapped afresh).
// Reported per run, as medians over the frames after the first: the page
// faults of the whole process per frame (none: no frame path maps fresh
// memory), and beside them the baseline, measured alternately in the same
// run: the delivered frame's bytes written into a freshly mapped buffer of
// their size, then unmapped, as a frame path that made a frame-sized buffer
// per frame would. ratio_to_fresh_buffer is ours over the baseline: 0 when
// no page is new, 1 for one fresh buffer of the frame's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "platform/Clock.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/SimBus.h"
#include "zorvex.h"

namespace {

constexpr double CLOCK_SCALE = 50;
constexpr int FRAMES = 8;
constexpr int FIXED_MMAP_THRESHOLD = 128 * 1024;

struct Camera {
    uint32_t type;
    uint32_t width, height;  // the region from (0, 0); 0: the whole image
};

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Faults of writing `bytes` into fresh pages.
long freshBufferFaults(size_t bytes) {
    const long before = pageFaults();
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return -1;
    std::memset(p, 0x5A, bytes);
    benchmark::DoNotOptimize(p);
    munmap(p, bytes);
    return pageFaults() - before;
}

class SingleCamera {
public:
    bool open(const Camera& c) {
        platform::clock::setScale(CLOCK_SCALE);
        if (!sim::plugCamera(c.type, "") || InitZORVEXResource() != 0 || ScanZORVEX() != 1) return false;
        char id[ZORVEX_ID_LENGTH] = {};
        if (GetZORVEXId(0, id) != 0 || (h_ = OpenZORVEX(id)) == nullptr) return false;
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t width = 0, height = 0, bits = 0;
        double low = 0, high = 0, step = 0;
        if (SetZORVEXStreamMode(h_, ZORVEX_STREAM_SINGLE) != 0 || InitZORVEX(h_) != 0 ||
            GetZORVEXChipInfo(h_, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bits) != 0 ||
            GetZORVEXParamMinMaxStep(h_, CONTROL_EXPOSETIME, &low, &high, &step) != 0) {
            return false;
        }
        const uint32_t w = c.width != 0 ? c.width : width, hgt = c.height != 0 ? c.height : height;
        if (SetZORVEXResolution(h_, 0, 0, w, hgt) != 0 || SetZORVEXParam(h_, CONTROL_EXPOSETIME, low) != 0) {
            return false;
        }
        frame_.assign(GetZORVEXMemLength(h_), 0);
        return !frame_.empty();
    }

    // One exposure and its frame; the bytes delivered, 0 for none.
    size_t shoot() {
        uint32_t w = 0, hgt = 0, bpp = 0, channels = 0;
        if (ExpZORVEXSingleFrame(h_) != 0 ||
            GetZORVEXSingleFrame(h_, &w, &hgt, &bpp, &channels, frame_.data()) != 0) {
            return 0;
        }
        return size_t(w) * hgt * channels * (bpp / 8);
    }

    void close() {
        if (h_ != nullptr) CloseZORVEX(h_);
        h_ = nullptr;
        ReleaseZORVEXResource();
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }

private:
    zorvex_handle* h_ = nullptr;
    std::vector<uint8_t> frame_;
};

void BM_SingleFrameMemory(benchmark::State& state, Camera c, bool fixedThreshold) {
    // Fixing it ends the allocator's learning for the rest of the process:
    // these runs come last.
    if (fixedThreshold) mallopt(M_MMAP_THRESHOLD, FIXED_MMAP_THRESHOLD);
    SingleCamera camera;
    if (!camera.open(c)) {
        camera.close();
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    // The first frame makes what the camera keeps.
    size_t bytes = camera.shoot();
    std::vector<double> ours, fresh, oursMs, freshMs;
    for (auto _ : state) {
        for (int i = 0; i < FRAMES && bytes != 0; ++i) {
            const long before = pageFaults();
            oursMs.push_back(bench::seconds([&] { bytes = camera.shoot(); }) * 1e3);
            ours.push_back(double(pageFaults() - before));
            long faults = 0;
            freshMs.push_back(bench::seconds([&] { faults = freshBufferFaults(bytes); }) * 1e3);
            fresh.push_back(double(faults));
        }
    }
    camera.close();
    if (bytes == 0) {
        state.SkipWithError("no frame came");
        return;
    }
    state.counters["frame_bytes"] = double(bytes);
    state.counters["page_faults_per_frame"] = bench::median(ours);
    state.counters["fresh_buffer_faults"] = bench::median(fresh);
    state.counters["ratio_to_fresh_buffer"] = bench::median(ours) / bench::median(fresh);
    state.counters["frame_ms"] = bench::median(oursMs);
    state.counters["fresh_buffer_ms"] = bench::median(freshMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) return 1;
    const std::pair<const char*, Camera> cameras[] = {
        {"pcie_1712899587_9600x1700", {1712899587, 9600, 1700}},
        {"pcie_1712899587_9600x300", {1712899587, 9600, 300}},
        {"ccd_893_whole", {893, 0, 0}},
        {"ccd_9009_whole", {9009, 0, 0}},
    };
    for (bool fixedThreshold : {false, true}) {
        for (const auto& [name, camera] : cameras) {
            const std::string run = std::string(name) + (fixedThreshold ? "/fixed_threshold" : "/adaptive");
            benchmark::RegisterBenchmark(run.c_str(), BM_SingleFrameMemory, camera, fixedThreshold)
                ->Iterations(1)->Unit(benchmark::kMillisecond);
        }
    }
    bench::run();
    return 0;
}
