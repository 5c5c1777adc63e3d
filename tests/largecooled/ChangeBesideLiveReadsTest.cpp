// One large cooled type of each class, over USB and behind the PCIe card: a
// program's UI thread changes a setting while its capture thread polls live
// frames. A
// read that begins once the setter answered 0 delivers a frame whose
// exposure began after the setter was called (the simulated camera's record
// of the frame its pixels number). Every setting the camera applies to its
// frames counts: exposure, gain, offset, speed, USB traffic, white balance,
// the frame memory's switch and the region.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CooledTypes.h"
#include "sim/camera/FrameTimes.h"

namespace largecooled {
namespace {

// Away from every sample a camera writes over (see SettingsTakeEffectTest).
constexpr Region BESIDE_REGION{300, 300, 64, 48};
constexpr uint32_t BESIDE_ROWS_MOVED = 4;
constexpr double BESIDE_EXPOSURE_US = 10000;

struct NamedControl {
    uint32_t id;
    const char* name;
};

// Taken to the other end of their range where the camera offers them.
constexpr NamedControl RANGE_CONTROLS[] = {{CONTROL_GAIN, "gain"},          {CONTROL_OFFSET, "offset"},
                                           {CONTROL_SPEED, "speed"},        {CONTROL_USBTRAFFIC, "USB traffic"},
                                           {CONTROL_WBRED, "red balance"},  {CONTROL_WBGREEN, "green balance"},
                                           {CONTROL_WBBLUE, "blue balance"}};

struct BesideChange {
    std::string name;
    std::function<uint32_t()> set;
    Region region;  // in force once it is answered
};

class ChangeBesideLiveReadsLargeSensor : public CooledTypeCapture {
protected:
    // The session's changes, each answered with success on this camera.
    std::vector<BesideChange> changes() {
        std::vector<BesideChange> out;
        const Region r = BESIDE_REGION;
        out.push_back({"exposure", [this] { return SetZORVEXParam(h, CONTROL_EXPOSETIME, 1.5 * BESIDE_EXPOSURE_US); },
                       r});
        for (const NamedControl& c : RANGE_CONTROLS) {
            double min = 0, max = 0, step = 0;
            if (!offered(c.id) || GetZORVEXParamMinMaxStep(h, c.id, &min, &max, &step) != 0) continue;
            const double value = GetZORVEXParam(h, c.id) == max ? min : max;
            const uint32_t id = c.id;
            out.push_back({c.name, [this, id, value] { return SetZORVEXParam(h, id, value); }, r});
        }
        if (offered(CONTROL_DDR)) {
            out.push_back({"frame memory", [this] { return SetZORVEXParam(h, CONTROL_DDR, 1); }, r});
        }
        const Region moved{r.x, r.y + BESIDE_ROWS_MOVED, r.xsize, r.ysize};
        out.push_back({"region moved down", [this, moved] {
                           return SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize);
                       },
                       moved});
        return out;
    }

    // The picture is a frame of the change's region whose exposure began at
    // `calledMs` or later.
    void expectBegunAfter(const BesideChange& c, double calledMs, const Picture& p) const {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(p.width, c.region.xsize);
        ASSERT_EQ(p.height, c.region.ysize);
        const int64_t n = frameSent(p, 1, c.region, true, true);
        ASSERT_GE(n, 0) << "the picture shows no frame of the region in force";
        sim::FrameTime t;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), &t)) << "the camera sent no frame " << n;
        EXPECT_GE(t.startMs, calledMs) << "frame " << n << " began " << calledMs - t.startMs
                                       << " ms before the setter was called";
    }
};

TEST_P(ChangeBesideLiveReadsLargeSensor, NextReadDeliversAFrameBegunAfterTheSetter) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, BESIDE_REGION));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, BESIDE_EXPOSURE_US), 0u);
    const std::vector<BesideChange> session = changes();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);

    std::vector<double> calledMs(session.size());
    std::atomic<size_t> answered{0};  // changes answered 0, in order
    std::atomic<size_t> checked{0};   // changes whose next frame was looked at
    std::atomic<bool> delivered{false};
    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (size_t k = 0; k < session.size(); ++k) {
            // Each change comes while a frame of the settings before is under way.
            test::waitFor([&] { return done || (delivered && checked == k); }, test::CAMERA_PATIENCE_MS);
            if (done) return;
            calledMs[k] = platform::clock::nowMs();
            const uint32_t set = session[k].set();
            EXPECT_EQ(set, 0u) << session[k].name;
            if (set != 0) return;
            answered = k + 1;
        }
    });
    uint8_t* buffer = frameBuffer();
    const bool all = test::waitFor(
        [&] {
            const size_t before = answered;
            Picture p;
            if (GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer) != 0) return false;
            keepPicture(&p, 0);
            if (before > checked) {
                expectBegunAfter(session[before - 1], calledMs[before - 1], p);
                checked = before;
            }
            delivered = true;
            return checked == session.size();
        },
        test::CAMERA_PATIENCE_MS);
    done = true;
    ui.join();
    EXPECT_TRUE(all) << "frames read after " << checked << " of " << session.size() << " changes";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The mono twins of ZRVK42C, ZRVK58CTALO and ZRVK54C differ from them in
// gain and lists only, ZRVK93PRO behind the card from its USB road in the
// transport only (ZRVK42C stands for the card): each live frame of a
// whole-output camera is tens of MiB.
std::vector<CooledType> oneTypeAClass() {
    std::vector<CooledType> types;
    for (const CooledType& t : COOLED_TYPES) {
        const bool twin = t.pcieProduct == 0 && (t.type == 4063 || t.type == 4066 || t.type == 4079);
        if (!twin && t.pcieProduct != 0x4043) types.push_back(t);
    }
    return types;
}

INSTANTIATE_TEST_SUITE_P(Types, ChangeBesideLiveReadsLargeSensor, ::testing::ValuesIn(oneTypeAClass()), cooledTypeName);

}  // namespace
}  // namespace largecooled
