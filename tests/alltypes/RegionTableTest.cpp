// Every camera type the library builds a class for, through the C API alone
// (scan, open, init): the region rules and the frames they deliver. A region
// lies on the image once binned and is not empty, or it is refused and
// changes nothing; an accepted one delivers pictures of exactly its size
// (live, on a camera whose live image is smaller, of its part there), taken
// from the image at its origin, single and live; a depth change after a stop
// or cancel keeps the region; a session switches between live and single
// frames with begin, stop and expose alone, and every step delivers what it
// says. A new camera family adds its rows.
#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/alltypes/RegionTable.h"

namespace {

TEST_P(RegionTable, SingleFramesOfEveryRegion) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    const bool read = framesRead() && row().singleFrames;
    for (uint32_t bits : row().depths) {
        for (uint32_t bin : row().bins) {
            for (const Region& r : regions(bin)) {
                ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, bin, r));
                if (read) {
                    ASSERT_NO_FATAL_FAILURE(single(bits, bin, r));
                }
            }
            const Region last = regions(bin).back();
            ASSERT_NO_FATAL_FAILURE(expectRefusals(bin, last, false));
            if (read) {
                ASSERT_NO_FATAL_FAILURE(single(bits, bin, last));
            }
        }
    }
}

TEST_P(RegionTable, LiveFramesOfEveryRegion) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    const Region first = regions(1, true).back();
    ASSERT_NO_FATAL_FAILURE(setUpFrame(row().depths.front(), 1, first));
    if (!framesRead()) {
        ASSERT_NO_FATAL_FAILURE(expectRefusals(1, first, true));
        return;
    }
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    for (uint32_t bits : row().depths) {
        for (uint32_t bin : row().bins) {
            for (const Region& r : regions(bin, true)) {
                ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, bin, r));
                ASSERT_NO_FATAL_FAILURE(live(bits, bin, r));
            }
            const Region last = regions(bin, true).back();
            ASSERT_NO_FATAL_FAILURE(expectRefusals(bin, last, true));
            ASSERT_NO_FATAL_FAILURE(live(bits, bin, last));
        }
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Stop and cancel forget the last request; the depth setter programs the
// region in force again all the same.
TEST_P(RegionTable, DepthChangeAfterStopOrCancelKeepsTheRegion) {
    ASSERT_NO_FATAL_FAILURE(open());
    const uint32_t wide = row().depths.back(), narrow = row().depths.front();
    const uint32_t bin = row().bins.back();
    const Region r = regions(bin, true).front();  // on both images

    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUpFrame(wide, bin, r));
    if (framesRead()) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_NO_FATAL_FAILURE(live(wide, bin, r));
    }
    const uint32_t stopped = StopZORVEXLive(h);
    if (!row().singleOnly && !row().noLive) {
        ASSERT_EQ(stopped, 0u);
    }
    SetZORVEXBitsMode(h, narrow);
    expectArea(r, bin);
    if (framesRead()) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_NO_FATAL_FAILURE(live(narrow, bin, r));
    }

    // Leaving live mode stops it too; then a single frame and a cancel.
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE, &r));
    SetZORVEXBitsMode(h, wide);
    expectArea(r, bin);
    if (framesRead()) {
        ASSERT_NO_FATAL_FAILURE(single(wide, bin, r));
    }
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    SetZORVEXBitsMode(h, narrow);
    expectArea(r, bin);
    if (framesRead()) {
        ASSERT_NO_FATAL_FAILURE(single(narrow, bin, r));
    }
}

// An evening at the telescope as a new user writes it from the header:
// framing in live video, a region round a star set while live runs, then
// the whole image in single frames and back to live, switching with begin,
// stop and expose alone (no stream-mode call, no new init); at bin 1, then
// binned. A camera without live video refuses the live steps at once and
// takes a single frame of the region instead.
TEST_P(RegionTable, SessionAcrossModes) {
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    // The row's first depth (8 bits on most): a switch of mode keeps it, as
    // it keeps the bin and the region.
    const uint32_t bits = row().depths.front();
    const uint32_t depthSet = SetZORVEXBitsMode(h, bits);
    if (row().frames != Frames::None) {
        ASSERT_EQ(depthSet, 0u);
    }
    const bool liveVideo = IsZORVEXControlAvailable(h, CAM_LIVEFRAME) == 0 && !row().noFrameSource;
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t w = 0, hgt = 0, bpp = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &pixelw, &pixelh, &bpp), 0u);
    EXPECT_EQ(w, row().width);
    EXPECT_EQ(hgt, row().height);
    platform::clock::setScale(row().clockScale);
    for (uint32_t bin : row().bins) {
        SCOPED_TRACE(testing::Message() << "bin " << bin);
        // A camera that takes no region but its whole picture frames the star in that.
        const Region whole{0, 0, w / bin, hgt / bin};
        const Region focus = row().wholePictureOnly ? whole : focusRegion(w / bin, hgt / bin);
        if (bin > 1) {
            ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
            ASSERT_EQ(SetZORVEXResolution(h, whole.x, whole.y, whole.xsize, whole.ysize), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, bin, whole));
        ASSERT_NO_FATAL_FAILURE(sessionLiveStart("framing live", liveVideo, bits, bin, whole));

        ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, bin, focus));
        ASSERT_EQ(SetZORVEXResolution(h, focus.x, focus.y, focus.xsize, focus.ysize), 0u);
        if (liveVideo) {
            SCOPED_TRACE("live frames of the region set while live runs");
            ASSERT_NO_FATAL_FAILURE(liveFramesShow(bits, bin, onLiveImage(bin, focus), framesRead()));
        } else {
            ASSERT_NO_FATAL_FAILURE(sessionSingle("a single frame of the region", bits, bin, focus, false));
        }
        const uint32_t stopped = StopZORVEXLive(h);
        if (liveVideo) {
            ASSERT_EQ(stopped, 0u);
        }

        ASSERT_EQ(SetZORVEXResolution(h, whole.x, whole.y, whole.xsize, whole.ysize), 0u) << "the whole image";
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, bin, whole));
        ASSERT_NO_FATAL_FAILURE(sessionSingle("a single frame after live", bits, bin, whole, true));
        ASSERT_NO_FATAL_FAILURE(sessionLiveStart("live after a single frame", liveVideo, bits, bin, whole));
        const uint32_t stoppedAgain = StopZORVEXLive(h);
        if (liveVideo) {
            ASSERT_EQ(stoppedAgain, 0u);
        }
        ASSERT_NO_FATAL_FAILURE(sessionSingle("a single frame after live again", bits, bin, whole, true));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RegionTable, ::testing::ValuesIn(TYPES), tableRowName);


// A capture program's UI thread changes the binning, the region and the
// depth while its capture thread reads live frames: every frame delivered
// is reported and cut with one geometry, the reported size's.
class LiveSetters : public RegionTable {
protected:
    struct Geometry {
        uint32_t bits, bin;
        Region region;
    };

    // Two regions on the image at either binning, their row counts far
    // apart, so that no frame of one has the other's length on the wire.
    std::vector<Geometry> geometries() const {
        const uint32_t wide = row().depths.back(), binned = row().bins.back();
        return {{row().depths.front(), 1, {7, 5, 33, 20}}, {wide, binned, {100, 80, 37, 48}}};
    }

    // The calls that set a geometry, one at a time. The region comes last:
    // a camera that sends a new geometry at its next frame read rather than
    // in the setter (the depth setter of some sends it at once) then sends
    // it in the read.
    std::vector<std::function<void()>> steps(const Geometry& g) {
        return {[this, g] { EXPECT_EQ(SetZORVEXBitsMode(h, g.bits), 0u); },
                [this, g] { EXPECT_EQ(SetZORVEXBinMode(h, g.bin, g.bin), 0u); },
                [this, g] {
                    EXPECT_EQ(SetZORVEXResolution(h, g.region.x, g.region.y, g.region.xsize, g.region.ysize), 0u);
                }};
    }

    void apply(const Geometry& g) {
        for (const auto& step : steps(g)) step();
    }

    // Whether the picture is one of the geometries' frames at any binning
    // set meanwhile: their regions as set, or kept on the sensor through a
    // bin change (from the binned origin scaled, or from the same sensor
    // pixel where the camera bins on the host), or the whole binned image a
    // bin change chose.
    bool shownByAGeometry(const Picture& p) {
        for (uint32_t bin : row().bins) {
            std::vector<Region> shapes = {{0, 0, imageWidth(true) / bin, imageHeight(true) / bin}};
            for (const Geometry& g : geometries()) {
                const Region r = picture(g.bin, g.region, true);
                shapes.push_back(r);
                const Region kept{r.x * g.bin / bin, r.y * g.bin / bin, r.xsize * g.bin / bin, r.ysize * g.bin / bin};
                shapes.push_back(kept);
                if (p.width == kept.xsize && p.height == kept.ysize &&
                    frameShownFrom(p, p.bpp, bin, r.x * g.bin, r.y * g.bin, kept.ysize, true) >= 0) {
                    return true;
                }
            }
            for (const Region& r : shapes) {
                if (p.width == r.xsize && p.height == r.ysize && frameShown(p, p.bpp, bin, r, true) >= 0) return true;
            }
        }
        return false;
    }
};

TEST_P(LiveSetters, SettersWhileLiveFramesAreReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    const std::vector<Geometry> shapes = geometries();
    ASSERT_NO_FATAL_FAILURE(setUpFrame(shapes[0].bits, shapes[0].bin, shapes[0].region));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    constexpr int FRAMES = 12;
    const int read = readLiveBesideSetters(
        FRAMES, [&](size_t n) { apply(shapes[n % shapes.size()]); },
        [&](const Picture& p) { return shownByAGeometry(p); });
    EXPECT_EQ(read, FRAMES);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// What a program's status thread reads of the camera while its UI thread
// changes the binning, the region and the depth and its capture thread reads
// live frames: each answer is one the camera gives between two of those
// calls, never part of one change and part of another.
class ReadingsBesideSetters : public LiveSetters {
protected:
    using Answer = std::vector<double>;
    using Answers = std::array<Answer, 5>;

    // Chip info, effective area, overscan area, depth and output bits: each
    // call's answer apart, as a change may come between two calls.
    Answers read() {
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t imagew = 0, imageh = 0, bpp = 0, ax = 0, ay = 0, aw = 0, ah = 0, ox = 0, oy = 0, ow = 0, oh = 0;
        EXPECT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &imagew, &imageh, &pixelw, &pixelh, &bpp), 0u);
        EXPECT_EQ(GetZORVEXEffectiveArea(h, &ax, &ay, &aw, &ah), 0u);
        EXPECT_EQ(GetZORVEXOverScanArea(h, &ox, &oy, &ow, &oh), 0u);
        return {Answer{chipw, chiph, double(imagew), double(imageh), pixelw, pixelh, double(bpp)},
                Answer{double(ax), double(ay), double(aw), double(ah)},
                Answer{double(ox), double(oy), double(ow), double(oh)},
                Answer{GetZORVEXParam(h, CONTROL_BITSMODE)}, Answer{GetZORVEXParam(h, CONTROL_OUTPUTBITS)}};
    }

};

TEST_P(ReadingsBesideSetters, EachAnswerIsOneTheCameraGivesThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    const std::vector<Geometry> shapes = geometries();
    // What the camera answers after each call of the sequence the UI thread
    // repeats, from the state the sequence leaves.
    apply(shapes.back());
    std::array<std::set<Answer>, std::tuple_size<Answers>::value> given;
    for (int round = 0; round < 2; ++round) {
        for (const Geometry& g : shapes) {
            for (const auto& step : steps(g)) {
                step();
                const Answers a = read();
                for (size_t i = 0; i < a.size(); ++i) given[i].insert(a[i]);
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(setUpFrame(shapes[0].bits, shapes[0].bin, shapes[0].region));
    apply(shapes.back());
    // Log lines would order the threads and hide a race from the sanitizer.
    EnableZORVEXMessage(false);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    std::atomic<bool> done{false};
    std::atomic<int> readings{0};
    std::thread status([&] {
        while (!done) {
            const Answers a = read();
            for (size_t i = 0; i < a.size(); ++i) {
                if (given[i].count(a[i]) == 0) {
                    ADD_FAILURE() << "reading " << i
                                  << " answered a value no call left: " << testing::PrintToString(a[i]);
                }
            }
            ++readings;
        }
    });
    constexpr int FRAMES = 12;
    const int delivered = readLiveBesideSetters(
        FRAMES,
        [&](size_t n) { apply(shapes[(n - 1) % shapes.size()]); },
        [&](const Picture& p) { return shownByAGeometry(p); });
    test::waitFor([&] { return readings.load() >= 2; }, test::CAMERA_PATIENCE_MS);
    done = true;
    status.join();
    EnableZORVEXMessage(true);
    EXPECT_EQ(delivered, FRAMES);
    EXPECT_GE(readings.load(), 2);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// One model of each family with live video; of the USB2 family also one
// whose region setter writes the sensor at once.
std::vector<TypeRow> liveFamilies() { return tableRowsOf({4001u, 4071u, 4064u, 4057u, 3002u, 3012u}); }

// And one of each family whose frame read programs a new geometry itself
// (the region setter run from the read): K96, K94, K97.
std::vector<TypeRow> readingFamilies() {
    std::vector<TypeRow> rows = liveFamilies();
    for (const TypeRow& r : tableRowsOf({4026u, 4038u, 4044u})) rows.push_back(r);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Families, LiveSetters, ::testing::ValuesIn(liveFamilies()), tableRowName);
INSTANTIATE_TEST_SUITE_P(Families, ReadingsBesideSetters, ::testing::ValuesIn(readingFamilies()), tableRowName);

}  // namespace
