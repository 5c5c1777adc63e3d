// A reading waits for neither a frame nor a start: while an exposure or a
// live start programs the camera (held inside the camera here, changing the
// image it reports) another thread's readings of the chip info, the areas,
// the depth and the output bits complete, and answer what was in force before
// the start, never part of what it changes; once it is done, what it left.
#include <array>
#include <thread>

#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

using Readings = std::array<double, 17>;

Readings readingsOf(zorvex_handle* h) {
    double cw = 0, ch = 0, pw = 0, ph = 0;
    uint32_t w = 0, hh = 0, bpp = 0, a[4] = {}, o[4] = {};
    EXPECT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hh, &pw, &ph, &bpp), 0u);
    EXPECT_EQ(GetZORVEXEffectiveArea(h, &a[0], &a[1], &a[2], &a[3]), 0u);
    EXPECT_EQ(GetZORVEXOverScanArea(h, &o[0], &o[1], &o[2], &o[3]), 0u);
    return {cw,   ch,   double(w), double(hh), pw, ph, double(bpp), double(a[0]), double(a[1]), double(a[2]),
            double(a[3]), double(o[0]), double(o[1]), double(o[2]), double(o[3]),
            GetZORVEXParam(h, CONTROL_BITSMODE), GetZORVEXParam(h, CONTROL_OUTPUTBITS)};
}

// What a camera reports of a 1000 x 800 image at 16 bits, or of the half
// image at 8 bits a mode switch leaves.
void describe(ZRVBASE& camera, bool half) {
    const uint32_t d = half ? 2 : 1;
    camera.ccdchipw = 12.0;
    camera.ccdchiph = 9.6;
    camera.ccdpixelw = camera.ccdpixelh = 12.0;
    camera.ccdimagew = 1000 / d;
    camera.ccdimageh = 800 / d;
    camera.cambits = half ? 8 : 16;
    camera.onlyStartX = 4 / d, camera.onlyStartY = 2 / d, camera.onlySizeX = 992 / d, camera.onlySizeY = 796 / d;
    camera.overScanStartX = 0, camera.overScanStartY = 0, camera.overScanSizeX = 4 / d, camera.overScanSizeY = 800 / d;
}

class ReadingsDuringStartThreaded : public OpenedCamera {};

TEST_F(ReadingsDuringStartThreaded, ReadingsCompleteWhileAStartProgramsTheCamera) {
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live start" : "exposure start");
        ScriptCamera& cam = replaceOpenCamera();
        describe(cam, false);
        const Readings before = readingsOf(h);
        describe(cam, true);
        const Readings after = readingsOf(h);
        describe(cam, false);
        ASSERT_NE(before, after);

        std::atomic<bool> inStart{false}, released{false}, read{false};
        cam.duringStart = [&] {
            describe(cam, true);
            inStart = true;
            CallbackRecorder::waitFor([&] { return released.load(); }, 600000);
        };
        std::thread start([&] { (void)(live ? BeginZORVEXLive(h) : ExpZORVEXSingleFrame(h)); });
        ASSERT_TRUE(CallbackRecorder::waitFor([&] { return inStart.load(); }));
        Readings during{};
        std::thread status([&] {
            during = readingsOf(h);
            read = true;
        });
        const bool readMeanwhile = CallbackRecorder::waitFor([&] { return read.load(); });
        released = true;
        start.join();
        status.join();
        EXPECT_TRUE(readMeanwhile) << "the reading waited for the start";
        EXPECT_EQ(during, before);
        EXPECT_EQ(readingsOf(h), after);
        cam.duringStart = nullptr;
        if (live) {
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
    }
}

}  // namespace
