// The flows the header documents, each run exactly as written from the
// library's start to its release, with no depth, bin or region set: the
// plain single flow (open, init, expose, read), an init in live mode then a
// live start, and a plain init then a live start. Each reads three frames
// of exactly the image GetZORVEXChipInfo reported after the init (a live
// start after a plain init: its part on the live image, where live video
// shows less), their pixels checked where the table reads whole images; an
// image of more than 4 Mpixel, one frame (its readout under the sanitizers
// costs seconds; the other cases read such cameras' frames in turn). A
// camera without live video refuses the live start at once, one without a
// frame source its exposure too. The three flows share one process, each on
// a freshly scanned camera object.
#include "tests/alltypes/RegionTable.h"

namespace {

enum class Flow { Single, LiveInit, PlainInitLive };

constexpr int FRAMES_A_FLOW = 3;
constexpr uint64_t LARGEST_THREE_FRAMES = 4u << 20;  // pixels
// The exposure the flows set (us): short, so that frames come at the
// readout's pace.
constexpr double FLOW_EXPOSURE_US = 1000;

class HeaderFlows : public RegionTable {
protected:
    // From InitZORVEXResource to ReleaseZORVEXResource, as the header lists
    // the calls; the first flow plugs the camera.
    void runFlow(Flow flow, bool first) {
        SCOPED_TRACE(flow == Flow::Single     ? "the plain single flow"
                     : flow == Flow::LiveInit ? "an init in live mode, then a live start"
                                              : "a plain init, then a live start");
        if (first) {
            ASSERT_NO_FATAL_FAILURE(plugAndOpen(row().type, "0123"));
        } else {
            ASSERT_EQ(InitZORVEXResource(), 0u);
            ASSERT_EQ(ScanZORVEX(), 1u);
            ASSERT_EQ(GetZORVEXId(0, id), 0u);
            h = OpenZORVEX(id);
            ASSERT_NE(h, nullptr);
        }
        ASSERT_EQ(std::string(id).rfind(row().prefix, 0), 0u) << id;
        const bool live = flow != Flow::Single;
        if (flow == Flow::LiveInit) {
            ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        }
        platform::clock::setScale(50);
        const uint32_t init = InitZORVEX(h);
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(init, 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, FLOW_EXPOSURE_US), 0u);
        // The image of the init's mode, as the table has it.
        const Readings image = readings();
        const bool liveImage = flow == Flow::LiveInit;
        ASSERT_EQ(image.width, imageWidth(liveImage)) << "GetZORVEXChipInfo's image";
        ASSERT_EQ(image.height, imageHeight(liveImage)) << "GetZORVEXChipInfo's image";
        ASSERT_NO_FATAL_FAILURE(frames(flow, image));
        if (live && streams()) {
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
        ASSERT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
        ASSERT_EQ(ReleaseZORVEXResource(), 0u);
    }

    bool streams() const { return offered(CAM_LIVEFRAME) && !row().noFrameSource; }

    void frames(Flow flow, const Readings& image) {
        const bool live = flow != Flow::Single;
        if (row().noFrameSource || (live && !streams())) {
            EXPECT_EQ(live ? BeginZORVEXLive(h) : ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
            ASSERT_NO_FATAL_FAILURE(expectNoFrameAtOnce(live));
            return;
        }
        // The generic camera sends what it is set to: the image and depth
        // the library reports.
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(image.bpp, 1, {0, 0, image.width, image.height}));
        // The image of a plain init; a live start shows its part on the live
        // image.
        const Region whole = flow == Flow::PlainInitLive ? onLiveImage(1, {0, 0, image.width, image.height})
                                                         : Region{0, 0, image.width, image.height};
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        const int frames = uint64_t(whole.xsize) * whole.ysize > LARGEST_THREE_FRAMES ? 1 : FRAMES_A_FLOW;
        Picture p;
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            if (live) {
                ASSERT_EQ(readLive(&p), 0u);
            } else {
                ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
            }
            ASSERT_EQ(p.width, whole.xsize);
            ASSERT_EQ(p.height, whole.ysize);
            ASSERT_NO_FATAL_FAILURE(expectWholeImage(p, live));
        }
    }
};

TEST_P(HeaderFlows, EachFlowAsWrittenDeliversTheReportedImage) {
    ASSERT_NO_FATAL_FAILURE(runFlow(Flow::LiveInit, true));
    ASSERT_NO_FATAL_FAILURE(runFlow(Flow::Single, false));
    ASSERT_NO_FATAL_FAILURE(runFlow(Flow::PlainInitLive, false));
}

INSTANTIATE_TEST_SUITE_P(Types, HeaderFlows, ::testing::ValuesIn(TYPES),
                         [](const ::testing::TestParamInfo<TypeRow>& info) { return std::string(info.param.name); });

}  // namespace
