// Every large cooled type, over USB and behind the PCIe card, through the C
// API: after a change of region, exposure, gain, offset, depth or bin that
// the library answers with success, the first frame delivered, live or
// single, was made after the change, and a region moved while live runs
// shows its new rows at once. Frames are told by the number and the rows
// their pixels carry; nothing the camera or the reader held from before the
// change may come, however much that was.
#include <functional>
#include <vector>

#include "CooledTypes.h"

namespace largecooled {
namespace {

// A region away from every sample a camera writes over (frame counters in
// the first row, the frame number's text, cleared edge columns and rows).
constexpr Region EFFECT_REGION{300, 300, 64, 48};
constexpr uint32_t EFFECT_ROWS_MOVED = 4;

class SettingsTakeEffectLargeSensor : public CooledTypeCapture {
protected:
    // The first frame delivered after a change answered at `made` frames is
    // binned region r at `bits`, made after the change.
    void expectNew(const char* change, const Picture& p, uint32_t made, uint32_t bits, uint32_t bin, const Region& r,
                   bool live) const {
        SCOPED_TRACE(testing::Message() << change << (live ? ", live" : ", single"));
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        ASSERT_EQ(p.bpp, bits);
        EXPECT_GE(frameShown(p, bin, r, live, live), int64_t(made))
            << "a frame of the old settings (-1: of no setting asked)";
    }

    // The changes of a session, each answered with success, and what the
    // next frame is after it.
    struct Change {
        const char* name;
        uint32_t bits, bin;
        Region region;
        std::function<uint32_t()> set;
    };
    std::vector<Change> changes() {
        std::vector<Change> out;
        Region moved = EFFECT_REGION;
        for (int k = 0; k < 3; ++k) {
            moved.y += EFFECT_ROWS_MOVED;
            out.push_back({"region moved down", 8, 1, moved, [this, moved] {
                               return SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize);
                           }});
        }
        out.push_back({"exposure", 8, 1, moved, [this] { return SetZORVEXParam(h, CONTROL_EXPOSETIME, 30000); }});
        out.push_back({"gain", 8, 1, moved, [this] { return SetZORVEXParam(h, CONTROL_GAIN, 20); }});
        out.push_back({"offset", 8, 1, moved, [this] { return SetZORVEXParam(h, CONTROL_OFFSET, 10); }});
        out.push_back({"depth", 16, 1, moved, [this] { return SetZORVEXBitsMode(h, 16); }});
        if (offered(CAM_BIN2X2MODE)) {
            const Region binned{moved.x / 2, moved.y / 2, moved.xsize / 2, moved.ysize / 2};
            out.push_back({"bin", 16, 2, binned, [this, binned] {
                               const uint32_t bin = SetZORVEXBinMode(h, 2, 2);
                               if (bin != 0) return bin;
                               return SetZORVEXResolution(h, binned.x, binned.y, binned.xsize, binned.ysize);
                           }});
        }
        return out;
    }
};

TEST_P(SettingsTakeEffectLargeSensor, LiveFramesAfterEachChange) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, EFFECT_REGION));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(frameShown(p, 1, EFFECT_REGION, true, true), 0) << "no frame of the camera matches the picture";
    const std::vector<Change> session = changes();
    for (const Change& c : session) {
        // Frames of the settings in force pile up unread in the camera and
        // the reader first.
        const uint32_t before = framesMade();
        ASSERT_TRUE(test::waitFor([&] { return framesMade() >= before + 3; }, test::CAMERA_PATIENCE_MS));
        ASSERT_EQ(c.set(), 0u) << c.name;
        const uint32_t made = framesMade();
        ASSERT_EQ(readLive(&p), 0u) << c.name;
        ASSERT_NO_FATAL_FAILURE(expectNew(c.name, p, made, c.bits, c.bin, c.region, true));
    }
    // Live video again after a stop: nothing of the first run comes.
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    const Change& last = session.back();
    const uint32_t made = framesMade();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(expectNew("live again", p, made, last.bits, last.bin, last.region, true));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST_P(SettingsTakeEffectLargeSensor, SingleFramesAfterEachChange) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, EFFECT_REGION));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    Picture p;
    ASSERT_EQ(exposeAndRead(&p), 0u);
    EXPECT_GE(frameShown(p, 1, EFFECT_REGION, false, false), 0) << "no frame of the camera matches the picture";
    for (const Change& c : changes()) {
        ASSERT_EQ(c.set(), 0u) << c.name;
        const uint32_t made = framesMade();
        ASSERT_EQ(exposeAndRead(&p), 0u) << c.name;
        ASSERT_NO_FATAL_FAILURE(expectNew(c.name, p, made, c.bits, c.bin, c.region, false));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SettingsTakeEffectLargeSensor, ::testing::ValuesIn(COOLED_TYPES), cooledTypeName);

}  // namespace
}  // namespace largecooled
