// What the full-frame cameras send, read back from the simulated camera's
// request log: the initialisation table, the offset, gain and exposure
// writes with their FPGA mirror pairs, and the single exposure that only
// restarts the run when the exposure did not change.
#include <utility>
#include <vector>

#include "FullFrameFixture.h"

namespace {

using namespace fullframe;
using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

class FullFrameRegistersLargeSensor : public FullFrame {
protected:
    // Sensor writes (request 0xB8) as (register, value byte); all with wValue 2.
    Writes sensorWrites() const {
        Writes out;
        for (const sim::LogEntry& e : controls(0xB8)) {
            EXPECT_EQ(e.value, 2u);
            out.emplace_back(e.index, e.data.empty() ? 0 : e.data[0]);
        }
        return out;
    }
    static bool containsRun(const Writes& all, const Writes& run) {
        return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
    }
};

const Writes INIT_FPGA = {{36, 0}, {11, 2}, {1, 0}, {30, 1}, {0, 0}, {0, 1}, {2, 1}, {22, 0}, {23, 0}, {24, 0x13},
                          {25, 0x88}, {26, 0}, {27, 0}, {28, 0x08}, {29, 0xCA}, {45, 19}, {46, 92}, {47, 3}, {48, 157}};
const Writes INIT_SENSOR_HEAD = {{0, 4}, {1, 2}, {30, 72}, {69, 7}, {70, 98}};
const Writes INIT_SENSOR_TAIL = {{174, 38}, {175, 89}, {176, 128}, {177, 202}, {248, 16}, {6, 1}, {7, 0}};
const Writes MIRROR_RESET = {{160, 0}, {161, 4}, {162, 1}, {163, 2}, {164, 1}, {165, 2}, {198, 1}, {199, 2}};

struct OffsetRow {
    double offset;
    Writes sensor;  // 22, 23
};

// The initialisation table (the one both models send), then offset and gain
// with their mirror pairs.
TEST_F(FullFrameRegistersLargeSensor, InitialisationTableOffsetAndGain) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K45.type, "0123"));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    device->log().clear();
    ASSERT_EQ(InitZORVEX(h), 0u);
    EXPECT_TRUE(containsRun(fpgaWrites(), INIT_FPGA));
    EXPECT_TRUE(containsRun(fpgaWrites(), MIRROR_RESET));
    const Writes sensor = sensorWrites();
    ASSERT_TRUE(containsRun(sensor, INIT_SENSOR_HEAD));
    ASSERT_TRUE(containsRun(sensor, INIT_SENSOR_TAIL));
    const auto head = std::search(sensor.begin(), sensor.end(), INIT_SENSOR_HEAD.begin(), INIT_SENSOR_HEAD.end());
    const auto tail = std::search(sensor.begin(), sensor.end(), INIT_SENSOR_TAIL.begin(), INIT_SENSOR_TAIL.end());
    EXPECT_EQ(tail - head, 68 - 5);  // the 68 pairs of the table, then the shutter

    const OffsetRow offsets[] = {{255, {{22, 0xFF}, {23, 0x07}}}, {130, {{22, 0x13}, {23, 0x04}}}};
    for (const OffsetRow& row : offsets) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, row.offset), 0u);
        EXPECT_EQ(sensorWrites(), row.sensor) << row.offset;
        EXPECT_EQ(fpgaWrites(), Writes({{166, 22}, {167, row.sensor[0].second}, {168, 23}, {169, row.sensor[1].second}}));
    }
    // Single frames take the gain in the sensor's colour gains.
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 100), 0u);
    EXPECT_EQ(sensorWrites(), Writes({{34, 100}, {35, 0}, {36, 100}, {37, 0}, {40, 100}, {41, 0}, {38, 100}, {39, 0}}));
    const Writes fpga = fpgaWrites();
    EXPECT_TRUE(containsRun(fpga, {{174, 36}, {175, 100}, {176, 37}, {177, 0}, {178, 40}, {179, 100}, {180, 41}, {181, 0}}));
    EXPECT_TRUE(containsRun(fpga, {{18, 1}, {19, 1}, {20, 1}, {21, 1}}));
}

TEST_F(FullFrameRegistersLargeSensor, LiveGainIsTheFpgaDigitalGain) {
    ASSERT_NO_FATAL_FAILURE(openIn(K76, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 100), 0u);
    EXPECT_TRUE(sensorWrites().empty());
    EXPECT_EQ(fpgaWrites(), Writes({{18, 100}, {19, 1}, {20, 1}, {21, 1}}));
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 200), 0u);
    EXPECT_EQ(sensorWrites(), Writes({{22, 200}, {23, 0}}));
}

// The first exposure programs shutter, sleep frames and single mode; the
// same exposure again only restarts the run. No DDR-level thread runs.
TEST_F(FullFrameRegistersLargeSensor, UnchangedSingleExposureOnlyRestartsTheRun) {
    ASSERT_NO_FATAL_FAILURE(openIn(K76, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    device->log().clear();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(sensorWrites(), Writes({{0, 0}, {6, 0x08}, {7, 0x0F}}));  // shutter line 3848
    const Writes first = fpgaWrites();
    EXPECT_TRUE(containsRun(first, {{56, 0}, {57, 1}, {37, 0}, {38, 2}, {36, 1}, {55, 2}, {35, 1}, {35, 0}}));
    EXPECT_EQ(record().expThreadRunning.load(), 0);
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);

    device->log().clear();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_TRUE(sensorWrites().empty());
    const Writes restart = {{35, 1}, {35, 0}, {26, 0}, {27, 0}, {28, 0x07}, {29, 0x30}, {22, 0}, {23, 0},
                            {24, 0x10}, {25, 0xA0}, {1, 1}, {1, 0}, {35, 1}};
    EXPECT_EQ(fpgaWrites(), restart);

    // A long exposure: the shutter at 1, sleep frames and the long flag.
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 10e6), 0u);
    device->log().clear();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(sensorWrites(), Writes({{6, 1}, {7, 0}}));
    EXPECT_TRUE(containsRun(fpgaWrites(), {{56, 0}, {57, 47}, {54, 1}, {8, 1}, {37, 0}, {38, 48}}));
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
}

}  // namespace
