// The plain flow on cameras that take their stream mode at the init, as a
// simple program drives them: open and init, then a begin or an expose in
// the mode the camera was not initialised (or last set) in. The camera
// serves it with a picture of its whole image; it never answers success for
// a read that then fails at the time limit. A family's test program includes
// this header and instantiates ModeSwitch with its models:
//
//     INSTANTIATE_TEST_SUITE_P(Types, ModeSwitch, ::testing::ValuesIn(ROWS), modeSwitchName);
#pragma once

#include <string>

#include "tests/support/CameraApiFixture.h"

namespace modeswitch {

struct Size {
    uint32_t width, height;
};

struct Row {
    const char* name;  // "LargeSensor" in it takes a large-sensor slot
    uint32_t type;
    double liveScale, singleScale;  // the clock's speed while live frames and single frames are read
    Size plainSingle;  // a single frame after a plain init: the whole image
    Size plainLive;    // a live frame after a plain init: the part of that image live video shows
    Size liveInit;     // a frame of either mode after an init in live mode (the region it left)
};

inline void PrintTo(const Row& r, std::ostream* os) { *os << r.type; }

inline std::string modeSwitchName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

class ModeSwitch : public test::CameraApiFixture, public ::testing::WithParamInterface<Row> {
protected:
    const Row& row() const { return GetParam(); }

    // Open, init in `mode` (none: no stream-mode call) and a 1 ms exposure.
    void openIn(const uint8_t* mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row().type));
        if (mode != nullptr) {
            ASSERT_EQ(SetZORVEXStreamMode(h, *mode), 0u);
        }
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    }

    // A begin (live) or an expose answered 0 and a frame of size s read.
    void expectFrame(bool live, const Size& s) {
        SCOPED_TRACE(live ? "live" : "single");
        platform::clock::setScale(live ? row().liveScale : row().singleScale);
        ASSERT_EQ(live ? BeginZORVEXLive(h) : exposeSingle(), 0u);
        test::Picture p;
        ASSERT_EQ(live ? readLive(&p) : readSingle(&p), 0u);
        EXPECT_EQ(p.width, s.width);
        EXPECT_EQ(p.height, s.height);
        EXPECT_EQ(p.bpp, 16u);
        if (live) {
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
    }
};

// Live video after a plain open and init, then a single frame again: the
// live video keeps the region the init set, the whole image.
TEST_P(ModeSwitch, LiveAfterAPlainInitThenASingleFrame) {
    ASSERT_NO_FATAL_FAILURE(openIn(nullptr));
    ASSERT_NO_FATAL_FAILURE(expectFrame(true, row().plainLive));
    ASSERT_NO_FATAL_FAILURE(expectFrame(false, row().plainSingle));
}

// Single frames after an init in live mode, then after a mode change back
// without a new init.
TEST_P(ModeSwitch, SingleFramesAfterALiveInit) {
    const uint8_t live = ZORVEX_STREAM_LIVE;
    ASSERT_NO_FATAL_FAILURE(openIn(&live));
    ASSERT_NO_FATAL_FAILURE(expectFrame(false, row().liveInit));
    ASSERT_NO_FATAL_FAILURE(expectFrame(true, row().liveInit));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(expectFrame(false, row().liveInit));
}

}  // namespace modeswitch
