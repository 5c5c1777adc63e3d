// The simulated USB3 camera on its own: what its requests answer and how it
// frames the stream, with a small sensor family of the test.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/usb3/K28Camera.h"
#include "sim/bus/SimBus.h"
#include "sim/usb3/Usb3Camera.h"
#include "SimTestUtil.h"
#include "tests/support/FramePattern.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 16 x 4 window of 8-bit samples without lead rows, one frame per
// millisecond while FPGA register 35 is 1; sensor writes store by address.
class TinyFamily : public sim::Usb3Family {
public:
    void sensorWrite(sim::Usb3Registers& regs, const sim::SetupPacket& s, const uint8_t* data) const override {
        if (s.value == 0x81 && s.index == 512) regs.standby = data[0] != 0;
    }
    bool running(const sim::Usb3Registers& regs) const override { return regs.fpga[35] == 1; }
    double framePeriodUs(const sim::Usb3Registers&) const override { return 1000; }
    sim::Usb3FrameLayout layout(const sim::Usb3Registers&) const override {
        sim::Usb3FrameLayout l;
        l.cols = 16;
        l.rows = 4;
        l.originX = 100;
        l.originY = 200;
        return l;
    }
};

class Usb3CameraTest : public ::testing::Test {
protected:
    void TearDown() override { platform::clock::setScale(1); }

    std::shared_ptr<sim::Usb3Camera> make(uint16_t product) {
        sim::Usb3CameraConfig config;
        config.productId = product;
        config.subModel = 3;
        config.colour = 1;
        config.family = std::make_shared<TinyFamily>();
        auto camera = std::make_shared<sim::Usb3Camera>(config);
        camera->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81));
        return camera;
    }

    static sim::ControlResult out(sim::Usb3Camera& c, uint8_t request, uint16_t value, uint16_t index, Bytes data) {
        return simtest::vendorOut(c, request, value, index, std::move(data));
    }

    static Bytes in(sim::Usb3Camera& c, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                    bool* stalled = nullptr) {
        sim::SetupPacket s;
        s.requestType = 0xC0;
        s.request = request;
        s.value = value;
        s.index = index;
        s.length = length;
        Bytes reply(length, 0xEE);
        const sim::ControlResult r = c.control(s, reply.data());
        if (stalled != nullptr) *stalled = r.kind == sim::ControlResult::Kind::Stall;
        return reply;
    }

    // The next run of the stream (as one transfer takes it), waiting for it.
    static Bytes nextRun(sim::Usb3Camera& c) {
        sim::InEndpoint* e = c.inEndpoint(0x81);
        Bytes run(1 << 16);
        sim::InEndpoint::Chunk chunk;
        const double end = platform::clock::nowMs() + 60000;
        while (!e->take(run.data(), static_cast<uint32_t>(run.size()), &chunk)) {
            if (platform::clock::nowMs() > end) return {};
            platform::clock::sleepMs(0.2);
        }
        run.resize(chunk.bytes);
        return run;
    }
};

TEST_F(Usb3CameraTest, RequestsAnswerFromTheRegisterState) {
    auto c = make(0x0175);
    out(*c, 0xB9, 0x1AB, 77, {0});
    out(*c, 0xBD, 0x05, 77, {0});
    EXPECT_EQ(in(*c, 0xBC, 0, 77, 1), Bytes{0xAB}) << "wValue's low byte";
    EXPECT_EQ(in(*c, 0xBC, 1, 77, 1), Bytes{0x05}) << "the second register set";
    EXPECT_EQ(in(*c, 0xBC, 0, 200, 1), Bytes{0x23}) << "the version bytes";
    EXPECT_EQ(in(*c, 0xBC, 0, 4, 3), (Bytes{0, 0, 0})) << "no DDR: level 0";
    EXPECT_EQ(in(*c, 0xCA, 0, 8, 16)[0], 3);
    EXPECT_EQ(in(*c, 0xCA, 0, 8, 16)[1], 1);
    EXPECT_EQ(Bytes(in(*c, 0xC2, 0, 0, 10)), (Bytes{24, 3, 15, 0, 0, 0, 0, 0, 0, 0}));
    bool stalled = false;
    in(*c, 0xC3, 0, 0, 1, &stalled);
    EXPECT_TRUE(stalled) << "no wheel";
    EXPECT_EQ(in(*c, 0xF2, 0, 0, 4), (Bytes{0, 0, 0, 0})) << "no cooler";
    out(*c, 0xD1, 0, 0, {1});
    out(*c, 0xF0, 0, 0, Bytes(8, 0));
    EXPECT_EQ(c->registers().depthFlag, 1);
    EXPECT_EQ(c->longExposureBlocks(), 1u);
    EXPECT_EQ(c->outRequests().size(), 4u);
}

// Outside the offset list the run starts with the frame counter and the
// frame's last 4 bytes make way for it; on the list the frame starts the run.
TEST_F(Usb3CameraTest, RunsCarryTheCounterByProduct) {
    for (uint16_t product : {uint16_t(0x0291), uint16_t(0x0463)}) {
        SCOPED_TRACE(product);
        auto c = make(product);
        out(*c, 0xB9, 1, 35, {0});
        const Bytes run = nextRun(*c);
        ASSERT_EQ(run.size(), 16u * 4 + 4);
        EXPECT_EQ(Bytes(run.end() - 4, run.end()), (Bytes{0xEE, 0x11, 0xDD, 0x22}));
        const bool counter = product == 0x0291;
        const uint32_t n = counter ? uint32_t(run[0]) << 24 | run[1] << 16 | run[2] << 8 | run[3] : 0;
        const size_t lead = counter ? 4 : 0;
        for (size_t i = 0; i + lead < 16 * 4; ++i) {
            const uint32_t x = 100 + i % 16, y = 200 + static_cast<uint32_t>(i / 16);
            if (run[lead + i] != test::pixel8(x, y, n)) {
                ADD_FAILURE() << "sample " << i;
                break;
            }
        }
        out(*c, 0xB9, 0, 35, {0});
    }
}

// Sleep drops the runs not yet sent and stops the frames; waking starts a
// new frame. Runs that find two unread are dropped.
TEST_F(Usb3CameraTest, StandbyAndAFullBuffer) {
    auto c = make(0x0175);
    out(*c, 0xB9, 1, 35, {0});
    sim::InEndpoint* e = c->inEndpoint(0x81);
    const size_t run = 16 * 4 + 4;
    ASSERT_TRUE([&] {
        const double end = platform::clock::nowMs() + 60000;
        while (c->framesDropped() == 0 && platform::clock::nowMs() < end) platform::clock::sleepMs(1);
        return c->framesDropped() > 0;
    }());
    EXPECT_EQ(e->queuedBytes(), 2 * run) << "at most two unread runs";

    out(*c, 0xB8, 0x81, 512, {1});
    EXPECT_EQ(e->queuedBytes(), 0u);
    const uint32_t made = c->framesMade();
    platform::clock::sleepMs(20);
    EXPECT_EQ(c->framesMade(), made) << "no frames while asleep";
    out(*c, 0xB8, 0x81, 512, {0});
    EXPECT_FALSE(nextRun(*c).empty());
    EXPECT_GT(c->framesMade(), made);
}

TEST_F(Usb3CameraTest, CatalogPlugsTheFamilyOnTheCyUsbDriver) {
    for (uint32_t type : {4001u, 4002u, 4004u, 4005u}) {
        SCOPED_TRACE(type);
        std::shared_ptr<sim::SimDevice> device = sim::plugCamera(type, "0102");
        ASSERT_NE(device, nullptr);
        auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get());
        ASSERT_NE(driver, nullptr);
        auto& camera = dynamic_cast<sim::Usb3Camera&>(driver->function());
        EXPECT_EQ(camera.productId(), type < 4003 ? 0x0175 : 0xC175);
        EXPECT_EQ(camera.config().colour, type == 4002 || type == 4005 ? 1 : 0);
        EXPECT_EQ(camera.config().gps, type > 4003);
        EXPECT_EQ(camera.serial()[1], 0x02);
    }
    EXPECT_EQ(sim::makeK28Camera(4003), nullptr);
    sim::SimBus::instance().unplugAll();
}

}  // namespace
