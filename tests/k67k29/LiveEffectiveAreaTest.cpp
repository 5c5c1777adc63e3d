// The mirrored-sensor cameras initialised for single frames, through the C
// API: while live video runs, GetZORVEXEffectiveArea is the region
// delivered, the part of the region given that lies on the live image (from
// the live image's corner, in binned pixels), of the live frames' size and
// showing the sensor there; once a single frame is taken it is the region
// given again.
#include <string>
#include <vector>

#include "tests/k67k29/MirroredSensorTest.h"
#include "tests/support/CameraApiFixture.h"

namespace livearea {

using test::Picture;
using test::Region;

struct Camera {
    const char* name;  // each opens a large sensor
    uint32_t type;
    uint32_t width, height;  // the image after a plain init
    Region live;             // the live image on it, unbinned (its origin even: whole bins at 2 x 2)
};

void PrintTo(const Camera& c, std::ostream* os) { *os << c.type; }

const Camera CAMERAS[] = {
    {"K67CLargeSensor", 4048, 6088, 4052, {56, 28, 6024, 4024}},
    {"K29CLargeSensor", 4051, 5040, 3346, {4, 58, 4952, 3288}},
};

// Single shots only 4x fast: the first after a region change waits for
// warm-up frames in the DDR within a platform-time deadline.
constexpr double SINGLE_SCALE = 4;

class LiveEffectiveArea : public test::CameraApiFixture, public ::testing::WithParamInterface<Camera> {
protected:
    const Camera& cam() const { return GetParam(); }

    Region area() const {
        Region a{};
        EXPECT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
        return a;
    }

    static std::vector<uint32_t> values(const Region& r) { return {r.x, r.y, r.xsize, r.ysize}; }

    // A region of the binned image and the part of it live frames show.
    struct Step {
        const char* what;
        Region region, part;
        bool modeCall;  // live mode taken by SetZORVEXStreamMode before the start
    };

    // The whole image, one across the live image's top left corner and one
    // inside it, at this binning.
    std::vector<Step> steps(uint32_t bin) const {
        const Region& l = cam().live;
        const uint32_t lx = l.x / bin, ly = l.y / bin;
        return {
            {"whole image", {0, 0, cam().width / bin, cam().height / bin}, {0, 0, l.xsize / bin, l.ysize / bin}, true},
            {"across the corner", {0, 0, 100, 80}, {0, 0, 100 - lx, 80 - ly}, false},
            {"inside", {lx + 10, ly + 6, 33, 21}, {10, 6, 33, 21}, false},
        };
    }

    // Each step: the region set for single frames reads as given; live, the
    // area is the part, and the next live frame is of its size and shows the
    // sensor there; after a stop and a single frame, the region again.
    void session(uint32_t bin) {
        ASSERT_NO_FATAL_FAILURE(open(cam().type));
        significantBits = 14;
        SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        for (const Step& s : steps(bin)) {
            SCOPED_TRACE(testing::Message() << s.what << ", bin " << bin);
            ASSERT_EQ(SetZORVEXResolution(h, s.region.x, s.region.y, s.region.xsize, s.region.ysize), 0u);
            EXPECT_EQ(values(area()), values(s.region)) << "single frames";

            platform::clock::setScale(mirroredtest::FAST);
            if (s.modeCall) {
                ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
                EXPECT_EQ(values(area()), values(s.part)) << "live mode set";
            }
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            EXPECT_EQ(values(area()), values(s.part)) << "live video";
            Picture p;
            ASSERT_EQ(readLive(&p), 0u);
            ASSERT_EQ(p.width, s.part.xsize);
            ASSERT_EQ(p.height, s.part.ysize);
            expectSensor(p, bin, cam().live.x + s.part.x * bin, cam().live.y + s.part.y * bin);
            ASSERT_EQ(StopZORVEXLive(h), 0u);

            platform::clock::setScale(SINGLE_SCALE);
            ASSERT_EQ(exposeSingle(), 0u);
            ASSERT_EQ(readSingle(&p), 0u);
            EXPECT_EQ(p.width, s.region.xsize);
            EXPECT_EQ(p.height, s.region.ysize);
            EXPECT_EQ(values(area()), values(s.region)) << "after a single frame";
        }
    }
};

TEST_P(LiveEffectiveArea, IsThePartLiveFramesDeliver) { session(1); }

TEST_P(LiveEffectiveArea, IsThePartLiveFramesDeliverBinned) { session(2); }

INSTANTIATE_TEST_SUITE_P(Types, LiveEffectiveArea, ::testing::ValuesIn(CAMERAS),
                         [](const ::testing::TestParamInfo<Camera>& info) { return std::string(info.param.name); });

}  // namespace livearea
