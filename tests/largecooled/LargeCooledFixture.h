// A large cooled camera (9600 x 6422 or 14304 x 10748) through the C API:
// plugged, found, opened, put in its stream mode and initialised. The
// simulated camera shows sensor row (the window's first row as sent) + r in
// raw row r, so a region's first sample is at the unbinned column (plus the
// left margin with the overscan ignored) and at the sent first row plus the
// top margin. Raw bytes 0..3 carry the frame counter, 4..515 the GPS header,
// whose sequence the GPS unit counts apart from the counter.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sim/camera/GpsHeader.h"
#include "sim/cooled/CooledPcieCamera.h"
#include "tests/support/CameraApiFixture.h"

namespace largecooled {

using test::Picture;
using test::Region;

struct Model {
    uint32_t type;
    const char* prefix;
    uint32_t width, height;
    uint32_t left, top;
    uint32_t ystartOffset;
    bool ystartOdd;
};

constexpr Model K42C{4062, "ZRVK42C-", 9600, 6422, 24, 34, 25, true};
constexpr Model K42M{4063, "ZRVK42M-", 9600, 6422, 24, 34, 25, true};
constexpr Model TALOM{4066, "ZRVK58M-", 14304, 10748, 58, 92, 81, false};
constexpr Model TALOC{4067, "ZRVK58C-", 14304, 10748, 58, 92, 81, false};
// Sends its whole 2112 x 2048 frame whatever the region.
constexpr Model K36{4064, "ZRVG3K36-", 2112, 2048, 0, 0, 0, false};
// Sends its whole 4096 x 4118 frame in 8 lanes, the frame counter in bytes 0..3.
constexpr Model K93{4056, "ZRVK93-", 4096, 4118, 0, 0, 0, false};
constexpr Model K93PRO{4073, "ZRVK93PRO-", 4096, 4118, 0, 0, 0, false};
// 4096 columns in 8 lanes in read mode 0, 2048 in 4 lanes in modes 1 and 2.
constexpr Model K39{4055, "ZRVK39-", 4096, 2048, 0, 0, 0, false};
// 4212 x 2850 single frames (the image at (36, 28)); live frames of the
// region's rows with 48 columns and 28 rows of margin.
constexpr Model K65{4054, "ZRVK65-", 4212, 2850, 36, 28, 0, false};
// Sends its whole frame, 4096 columns (read mode 0) or 2048, in 16 lanes.
constexpr Model K32PRO{4058, "ZRVK32PRO-", 4096, 2048, 0, 0, 0, false};
// Sends its whole 7936 x 6134 frame in 8 permuted lanes on endpoint 0x82.
constexpr Model K83{4059, "ZRVK83-", 7936, 6134, 0, 0, 0, false};
// Whole 2496 x 2080 single frames; live frames of the window's rows only.
constexpr Model K35{4057, "ZRVK35-", 2496, 2080, 0, 0, 0, false};

// A low-dark-current switch write in the request log, as (kind, value,
// platform ms): 'S' the sensor register, 'F' FPGA 49.
struct DarkSwitch {
    char kind;
    uint16_t value;
    double ms;
};

inline std::vector<DarkSwitch> darkSwitches(sim::SimDevice& device, uint16_t sensorRegister) {
    std::vector<DarkSwitch> out;
    for (const sim::LogEntry& e : device.log().entries(sim::LogEntry::Kind::Control)) {
        if (e.request == 0xB8 && e.index == sensorRegister && !e.data.empty()) out.push_back({'S', e.data[0], e.timeMs});
        if (e.request == 0xB9 && e.index == 49) out.push_back({'F', e.value, e.timeMs});
    }
    return out;
}

// When the camera saw the last control request before `ms`: before the
// first switch, the begin's last step, after which its thread starts. A
// switch timed from there is late by the thread's wake-up, not by a begin
// that a busy host runs slowly.
inline double lastRequestBefore(sim::SimDevice& device, double ms) {
    double at = 0;
    for (const sim::LogEntry& e : device.log().entries(sim::LogEntry::Kind::Control)) {
        if (e.timeMs < ms) at = e.timeMs;
    }
    return at;
}

// The camera row a picture of a window from unbinned row y starts at: a
// camera that starts only at odd rows has the image's top at an odd one.
inline uint32_t firstRow(const Model& m, uint32_t y) { return (m.ystartOdd ? m.ystartOffset | 1u : m.ystartOffset) + y; }

// A model behind the PCIe card: its product, colour flag and id prefix.
struct PcieModel {
    Model model;
    uint16_t product;
    bool colour;
    const char* prefix;
};

inline void PrintTo(const PcieModel& m, std::ostream* os) { *os << m.prefix; }

constexpr PcieModel K42C_PCIE{K42C, 0xC603, true, "ZRVK42CPCIE-"};
constexpr PcieModel K42M_PCIE{K42M, 0xC603, false, "ZRVK42MPCIE-"};
constexpr PcieModel TALOM_PCIE{TALOM, 0xC414, false, "ZRVK58MTALO-"};
constexpr PcieModel TALOC_PCIE{TALOC, 0xC414, true, "ZRVK58CTALO-"};
// Its whole 4096 x 4118 frame in 8 lanes, as over USB.
constexpr PcieModel K93PRO_PCIE{K93PRO, 0x4043, false, "ZRVK93PPCIE-"};

class LargeCooled : public test::CameraApiFixture {
protected:
    void openIn(const Model& m, uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(m.type, "0123"));
        ASSERT_EQ(std::string(id).rfind(m.prefix, 0), 0u) << id;
        ASSERT_NO_FATAL_FAILURE(initIn(mode));
    }

    // The camera behind a PCIe card of its own, found by the scan and opened.
    void openPcie(const PcieModel& m) {
        device = sim::plugCooledPcieCamera(m.product, m.colour, {0x01, 0x23});
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        ASSERT_EQ(std::string(id).rfind(m.prefix, 0), 0u) << id;
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
    }

    void openPcieIn(const PcieModel& m, uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(openPcie(m));
        ASSERT_NO_FATAL_FAILURE(initIn(mode));
    }

    // expectSensor for the camera behind the card.
    int64_t expectPcieSensor(const Picture& p, uint32_t bin, uint32_t x0, uint32_t y0,
                             const test::Overwritten& overwritten = nullptr) const {
        EXPECT_EQ(p.channels, 1u);
        const int64_t n = test::frameOf(p, sim::cooledPcieRecord(*device).framesMade,
                                        test::binnedSensor(p.bpp, significantBits, bin, x0, y0), overwritten);
        EXPECT_GE(n, 0) << "no frame of the camera matches the " << p.width << " x " << p.height << " picture";
        return n;
    }

    // Two 8-bit live pictures of the region behind the card, of later and
    // later frames; the live video stops.
    void expectTwoLiveFrames(const Model& m, const Region& r) {
        int64_t last = -1;
        for (int frame = 0; frame < 2; ++frame) {
            Picture p;
            ASSERT_EQ(readLive(&p), 0u);
            ASSERT_EQ(p.width, r.xsize);
            ASSERT_EQ(p.height, r.ysize);
            ASSERT_EQ(p.bpp, 8u);
            const int64_t n = expectPcieSensor(p, 1, r.x, firstRow(m, r.y) + m.top);
            EXPECT_GT(n, last);
            last = n;
        }
        EXPECT_EQ(StopZORVEXLive(h), 0u);
    }

    // A 30 s single exposure cancelled 2 s in: the waiting read ends
    // promptly (on a clock slow enough that a starved process keeps the
    // margin) with no frame (not a blank one).
    void expectCancelEndsTheRead() {
        constexpr double PROMPT_MS = 1000;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 30e6), 0u);
        platform::clock::setScale(test::scaleKeeping(PROMPT_MS));
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        const double start = platform::clock::nowMs();
        std::atomic<double> cancelled{0};
        std::thread cancel([&] {
            test::waitFor([&] { return platform::clock::nowMs() - start > 2000; }, 60000);
            CancelZORVEXExposing(h);
            cancelled = platform::clock::nowMs();
        });
        Picture p;
        EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
        const double ended = platform::clock::nowMs();
        cancel.join();
        platform::clock::setScale(1);
        EXPECT_LT(ended - start, 30000 / 2);
        EXPECT_LT(ended - cancelled.load(), PROMPT_MS);
    }

    void initIn(uint32_t mode) {
        ASSERT_EQ(SetZORVEXStreamMode(h, static_cast<uint8_t>(mode)), 0u);
        // The single-frame set-up presets a 5 s exposure.
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        // Made now, so that timed reads do not pay for it.
        frameBuffer();
        device->log().clear();
    }

    // The six 16-bit values of a command block (none for a short one).
    static std::vector<uint16_t> blockValues(const sim::LogEntry& e) {
        std::vector<uint16_t> out;
        if (e.data.size() < 13) return out;
        for (size_t i = 1; i < 13; i += 2) out.push_back(uint16_t(e.data[i] << 8 | e.data[i + 1]));
        return out;
    }

    // The six 16-bit values of the last command block of the kind.
    std::vector<uint16_t> lastBlock(uint8_t kind) const {
        std::vector<uint16_t> out;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (e.data.size() >= 13 && e.data[0] == kind) out = blockValues(e);
        }
        return out;
    }

    // Live frames of a region of a camera that sends its whole frame: a
    // gain change, a depth change and a window change while the video runs
    // reach the first frame that follows, made after the change.
    void liveRegionGainDepthAndWindow(const Model& m, double exposureUs, const Region& r, const Region& moved) {
        ASSERT_NO_FATAL_FAILURE(openIn(m, ZORVEX_STREAM_LIVE));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        expectSensor(p, 1, r.x, r.y);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
        uint32_t made = simcam->framesMade();
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_GE(expectSensor(p, 1, r.x, r.y), int64_t(made));
        ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
        made = simcam->framesMade();
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.bpp, 16u);
        EXPECT_GE(expectSensor(p, 1, r.x, r.y), int64_t(made));
        ASSERT_EQ(SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize), 0u);
        made = simcam->framesMade();
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.width, moved.xsize);
        EXPECT_GE(expectSensor(p, 1, moved.x, moved.y), int64_t(made));
        EXPECT_EQ(StopZORVEXLive(h), 0u);
    }

    // Live frames running: the first frame delivered after a gain change,
    // the region's from sensor pixel (x0, y0), was made after it; none is
    // read and dropped on the way.
    void expectFirstFrameAfterGainIsNew(uint32_t x0, uint32_t y0) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
        const uint32_t made = simcam->framesMade();
        int skipped = 0;
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 0);
        EXPECT_GE(expectSensor(p, 1, x0, y0), int64_t(made));
        EXPECT_EQ(StopZORVEXLive(h), 0u);
    }

    // A debayered 16-bit single picture of a colour camera: three channels
    // of the region.
    void expectDebayered(const Region& r) {
        ASSERT_EQ(SetZORVEXDebayerOnOff(h, 1), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.channels, 3u);
        EXPECT_EQ(p.width, r.xsize);
        EXPECT_EQ(p.height, r.ysize);
        EXPECT_EQ(p.data.size(), size_t(r.xsize) * r.ysize * 3 * 2);
    }

    // A single exposure and its read with the clock `scale` times fast.
    uint32_t exposeAndRead(Picture* p, double scale = 10) {
        platform::clock::setScale(scale);
        const uint32_t read = ExpZORVEXSingleFrame(h) == 0 ? readSingle(p) : ZORVEX_ERROR;
        platform::clock::setScale(1);
        return read;
    }

    // A 16-bit single picture of the binned region (a 20 ms exposure), of its size.
    void singleRegion(uint32_t bin, bool ignoreOverscan, const Region& r, Picture* p) {
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, ignoreOverscan ? 1 : 0), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(16, bin, r));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(readSingle(p), 0u);
        ASSERT_EQ(p->width, r.xsize);
        ASSERT_EQ(p->height, r.ysize);
        ASSERT_EQ(p->bpp, 16u);
    }

    // The first 8-bit live picture of the region (5 ms exposures), of its size;
    // live runs on.
    void liveRegion(const Region& r, Picture* p) {
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_EQ(readLive(p), 0u);
        ASSERT_EQ(p->width, r.xsize);
        ASSERT_EQ(p->height, r.ysize);
        ASSERT_EQ(p->bpp, 8u);
    }
};

}  // namespace largecooled
