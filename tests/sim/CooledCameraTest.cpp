// The simulated large cooled camera on its own, as a device decodes what it
// is sent: a sensor that starts a window only at an odd row starts an even
// one's a row lower; live 16-bit samples carry the model's bits; the run's
// stop written while live runs empties the camera's output, the frame
// count going on.
#include <gtest/gtest.h>

#include <vector>

#include "SimTestUtil.h"
#include "sim/cooled/CooledCamera.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/support/Wait.h"

namespace {

using CooledBytes = std::vector<uint8_t>;

class CooledSimCamera : public ::testing::Test {
protected:
    // A command block on request 0xD1, zero-padded to 16 bytes.
    static void block(sim::Usb3Camera& c, CooledBytes data) {
        data.resize(16, 0);
        simtest::vendorOut(c, 0xD1, 0, 0, data);
    }
    // Live mode, the depth, and a window of `rows` rows from `first`.
    static void liveWindow(sim::Usb3Camera& c, bool sixteen, uint16_t rows, uint16_t first) {
        block(c, {0xA0, 0});
        block(c, {0xA7, uint8_t(sixteen ? 1 : 0)});
        block(c, {0xA2, 0, 0, 0, 0, 0, uint8_t(rows >> 8), uint8_t(rows), uint8_t(first >> 8), uint8_t(first)});
    }
};

TEST_F(CooledSimCamera, WindowStartsAtARowTheSensorCan) {
    struct Case {
        uint32_t type;
        uint16_t first;
        uint32_t row;
    };
    const Case cases[] = {{4062, 100, 101}, {4062, 101, 101}, {4063, 58, 59},   {4069, 100, 101},
                          {4070, 60, 61},   {4078, 14, 15},   {4079, 2, 3},     {4071, 100, 100},
                          {4072, 7, 7},     {4066, 100, 100}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.type << ", first row " << k.first);
        auto c = sim::makeCooledCamera(k.type);
        ASSERT_NE(c, nullptr);
        liveWindow(*c, false, 8, k.first);
        EXPECT_EQ(c->layout().originY, k.row);
    }
}

TEST_F(CooledSimCamera, LiveSamplesCarryTheModelsBits) {
    for (uint32_t type : {4056u, 4073u, 4062u, 4071u}) {
        SCOPED_TRACE(type);
        auto c = sim::makeCooledCamera(type);
        liveWindow(*c, true, 8, 1);
        EXPECT_EQ(c->layout().significantBits, type == 4056 || type == 4073 ? 12u : 16u);
        block(*c, {0xA0, 1});
        block(*c, {0xA7, 1});
        EXPECT_EQ(c->layout().significantBits, 16u) << "single frames";
    }
}

TEST_F(CooledSimCamera, RunStopWhileLiveEmptiesTheOutput) {
    auto c = sim::makeCooledCamera(4071);
    sim::InEndpoint* stream = c->inEndpoint(0x81);
    ASSERT_NE(stream, nullptr);
    block(*c, {0xA3, 0, 0, 0x03, 0xE8});  // 1 ms frames
    liveWindow(*c, false, 8, 0);
    ASSERT_TRUE(test::waitFor([&] { return stream->queuedBytes() > 0; }, 60000)) << "no frame";
    // A minute's frames: none follows the stop while the test looks.
    block(*c, {0xA3, 0x03, 0x93, 0x87, 0x00});
    const uint32_t made = c->framesMade();
    simtest::vendorOut(*c, 0xB9, 0, 35, {0});
    EXPECT_EQ(stream->queuedBytes(), 0u);
    EXPECT_GE(c->framesMade(), made) << "the frame count goes on";
}

}  // namespace
