// The two mirrored-sensor cameras (types 4048 and 4051) through the C API
// beyond their frames: long single exposures counted by the FPGA in frame
// periods, the 1 us exposures after a read that left the DDR empty, the
// beep and head search of a frame whose head is not at a block's end, and
// the cooler and filter wheel.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ZRVBASE.h"
#include "tests/k67k29/MirroredSensorTest.h"
#include "tests/support/CameraApiFixture.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint16_t>>;  // (register, value)

using namespace mirroredtest;
constexpr test::Region REGION{37, 21, 64, 40};  // a window of 300 rows on both sensors
constexpr const char* PATCH_TRY = "begin single exposure exp = 1us";

class MirroredSensorApi : public test::CameraApiFixture {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = 14;
    }
    void openFast(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(open(type));
        platform::clock::setScale(FAST);
    }
    Writes writes(uint8_t request) const {
        Writes out;
        for (const sim::LogEntry& e : controls(request)) {
            if (request == SENSOR_WRITE) {
                out.push_back({e.index, e.data.empty() ? 0 : e.data[0]});
            } else {
                out.push_back({e.index, e.value});
            }
        }
        return out;
    }
    static bool containsRun(const Writes& all, const Writes& run) {
        return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
    }
    // One single frame of REGION at 16 bits, checked against the sensor.
    void expectSingleFrame() {
        ASSERT_EQ(exposeSingle(), 0u);
        test::Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, REGION.xsize);
        ASSERT_EQ(p.height, REGION.ysize);
        expectSensor(p, 1, REGION.x, REGION.y);
    }
};

// ---- Long exposures ----

struct LongRow {
    const char* name;
    uint32_t type;
    uint32_t sleepframes;  // whole frame periods in 1 s
    double frameUs;        // of the 300-row window
    Writes shutter;        // the sensor's shutter line of a long exposure
};

void PrintTo(const LongRow& r, std::ostream* os) { *os << r.name; }

// K67: 632 lines x 1280 counts at 1/33.3 us; K29: 400 lines x 1518 counts
// at 0.02 us.
const LongRow LONG_ROWS[] = {
    {"K67C", 4048, 41, 632 * 1280 / 33.3, {{4, 0}, {5, 0}}},
    {"K29C", 4051, 82, 400 * 1518 * 0.02, {{6, 1}, {7, 0}}},
};

class MirroredLargeSensorLongExposure : public MirroredSensorApi, public ::testing::WithParamInterface<LongRow> {};

// The shutter goes to its long value, the FPGA counts the frame periods
// (56/57, long flag 54, amplifier off 8 = 1, frames 37/38 one more) and the
// frame comes out of the DDR after them, exposed with the region.
TEST_P(MirroredLargeSensorLongExposure, SingleExposureInFramePeriods) {
    const LongRow& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(openFast(r.type));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, REGION));
    ASSERT_NO_FATAL_FAILURE(expectSingleFrame());  // the warm-up frames of the new region
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 0u);
    const uint16_t n = static_cast<uint16_t>(r.sleepframes);
    EXPECT_TRUE(containsRun(writes(FPGA_WRITE), {{56, n >> 8}, {57, n & 0xFF}, {54, 1}, {8, 1}, {37, 0},
                                                 {38, n + 1}}));
    EXPECT_TRUE(containsRun(writes(SENSOR_WRITE), r.shutter));
    const double start = platform::clock::nowMs();
    ASSERT_NO_FATAL_FAILURE(expectSingleFrame());
    EXPECT_GE(platform::clock::nowMs() - start, r.sleepframes * r.frameUs / 1000);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 1e6);
}

INSTANTIATE_TEST_SUITE_P(Types, MirroredLargeSensorLongExposure, ::testing::ValuesIn(LONG_ROWS),
                         [](const ::testing::TestParamInfo<LongRow>& info) { return std::string(info.param.name); });

// ---- K29's own DDR loop at camera level ----

using K29LargeSensorReadout = MirroredSensorApi;

// A read that leaves the DDR empty (the level counts one unit ahead, so
// that its level - 1 tail blocks take all) makes the camera expose 1 us
// frames until its DDR holds one again, five at most when it never does;
// the exposure set stays and the next frame is read. The exposure is long
// enough that no shot of the begin's run restarts ends before the last one.
TEST_F(K29LargeSensorReadout, EmptyDDRAfterAReadRunsAtMostFiveOneMicrosecondExposures) {
    ASSERT_NO_FATAL_FAILURE(openFast(4051));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, REGION));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingleFrame());
    struct Row {
        const char* what;
        int64_t shotsKept;
        size_t fewestTries, mostTries;  // a 1 us frame may not be in by the first look
        double scale;  // slower where a try's 150 ms must hold the making of a frame
    };
    const Row rows[] = {
        {"the camera keeps the 1 us frame", -1, 1, 4, 5},
        {"the camera keeps no frame after the one read", 1, 5, 5, FAST},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sim::Usb3Camera::DdrFaults faults;
        faults.levelOneAhead = true;
        faults.shotsKept = r.shotsKept;
        simcam->setDdrFaults(faults);
        platform::clock::setScale(r.scale);
        log.clear();
        ASSERT_NO_FATAL_FAILURE(expectSingleFrame());
        EXPECT_GE(log.count(PATCH_TRY), r.fewestTries);
        EXPECT_LE(log.count(PATCH_TRY), r.mostTries);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 1e6);
    }
    simcam->setDdrFaults({});
    platform::clock::setScale(FAST);
    ASSERT_NO_FATAL_FAILURE(expectSingleFrame());
}

// A head that does not end a block: a 1 kHz beep, then the search finds it
// inside what was read and the frame is delivered from it.
TEST_F(K29LargeSensorReadout, HeadInsideABlockBeepsAndIsFoundBySearch) {
    ASSERT_NO_FATAL_FAILURE(openFast(4051));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, REGION));
    struct Row {
        const char* what;
        uint32_t markerBefore;
        size_t beeps;
    };
    const Row rows[] = {
        {"head at a block's end", 0, 0},
        {"head 1000 bytes before a block's end", 1000, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sim::Usb3Camera::DdrFaults faults;
        faults.markerBefore = r.markerBefore;
        simcam->setDdrFaults(faults);
        platform::recorder::clearAll();
        log.clear();
        ASSERT_NO_FATAL_FAILURE(expectSingleFrame());
        const std::vector<platform::recorder::BeepRecord> beeps = platform::recorder::beeps();
        ASSERT_EQ(beeps.size(), r.beeps);
        for (const auto& b : beeps) {
            EXPECT_EQ(b.frequency, 1000u);
            EXPECT_EQ(b.duration, 300u);
        }
        EXPECT_EQ(log.contains("Error Recovery: Find image head position"), r.beeps != 0);
    }
}

// The waits for the DDR end at the deadline (the exposure plus the
// single-frame time-out) and fail, logged: the warm-up after a region
// change fails the begin, the level wait before a read fails the read.
TEST_F(K29LargeSensorReadout, DDRWaitsEndAtTheDeadline) {
    ASSERT_NO_FATAL_FAILURE(openFast(4051));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, REGION));
    std::atomic<uint32_t>& timeout = record().qcam.load()->singleframetimeout;
    const uint32_t usual = timeout;
    platform::clock::setScale(200);
    timeout = 2000;
    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0;
    simcam->setDdrFaults(faults);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    EXPECT_TRUE(log.contains("warm-up frame not in the DDR by the deadline"));

    simcam->setDdrFaults({});
    platform::clock::setScale(FAST);
    timeout = usual;
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, REGION));
    ASSERT_NO_FATAL_FAILURE(expectSingleFrame());  // the warm-up of the region
    faults = {};
    faults.levelCap = 5;
    simcam->setDdrFaults(faults);
    platform::clock::setScale(200);
    timeout = 2000;
    ASSERT_EQ(exposeSingle(), 0u);
    test::Picture p;
    EXPECT_NE(readSingle(&p), 0u);
    EXPECT_TRUE(log.contains("ZRVG3K29BASE|GetSingleFrame| DDR level below the target at the deadline, no transfer"));
}

// ---- Cooler and filter wheel (K29) ----

using K29LargeSensorAccessories = MirroredSensorApi;

TEST_F(K29LargeSensorAccessories, CoolerRegulatesTowardTheSetPoint) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    expectCoolerRegulatesToward(-15.0);
}

TEST_F(K29LargeSensorAccessories, FilterWheelMove) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    expectWheelMovesTo('5', false);
}

}  // namespace
