// A large cooled camera (9600 x 6422 or 14304 x 10748) through the C API:
// plugged, found, opened, put in its stream mode and initialised. The
// simulated camera shows sensor row (the window's first row as sent) + r in
// raw row r, so a region's first sample is at the unbinned column (plus the
// left margin with the overscan ignored) and at the sent first row plus the
// top margin. Raw bytes 0..3 carry the frame counter, 4..515 the GPS header.
#pragma once

#include <string>
#include <vector>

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

// The first row the camera reads for a window starting at unbinned row y.
inline uint32_t firstRow(const Model& m, uint32_t y) { return (y + m.ystartOffset) | (m.ystartOdd ? 1u : 0u); }

class LargeCooled : public test::CameraApiFixture {
protected:
    void openIn(const Model& m, uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(m.type, "0123"));
        ASSERT_EQ(std::string(id).rfind(m.prefix, 0), 0u) << id;
        ASSERT_EQ(SetZORVEXStreamMode(h, static_cast<uint8_t>(mode)), 0u);
        // The single-frame set-up presets a 5 s exposure.
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        // Made now, so that timed reads do not pay for it.
        frameBuffer();
        device->log().clear();
    }

    // Live frames running: after a gain change exactly one frame is read and
    // dropped; the next is the region's from sensor pixel (x0, y0).
    void expectGainChangeDropsOneFrame(uint32_t x0, uint32_t y0) {
        Picture p;
        int skipped = 0;
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 0);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 1);
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 1);
        expectSensor(p, 1, x0, y0);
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
