// The generic USB3 camera through the exported discovery calls: the scan
// finds it by its product id and the factory builds its class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/usb3/ZRVG3COMMON.h"
#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "sdk/CYDEV.h"
#include "sdk/LibraryThreads.h"
#include "sdk/Resource.h"
#include "sim/CameraCatalog.h"
#include "sim/SimBus.h"
#include "tests/support/Wait.h"
#include "zorvex.h"

namespace {

class CommonApiLargeSensor : public ::testing::Test {
protected:
    void SetUp() override { platform::recorder::clearAll(); }
    void TearDown() override {
        ZORVEXQuit();
        test::waitFor([] { return LibraryThreadsRunning() == 0; }, 60000);
        for (CYDEV& d : cydev) d.isopen = 0;
        ReleaseZORVEXResourceinside();
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }
};

TEST_F(CommonApiLargeSensor, ScanFindsTheGenericCamera) {
    const std::shared_ptr<sim::SimDevice> plugged = sim::plugCamera(4046, "0c");
    ASSERT_NE(plugged, nullptr);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(ScanZORVEX(), 1u);
    char id[32] = {};
    ASSERT_EQ(GetZORVEXId(0, id), 0u);
    EXPECT_EQ(std::string(id), "ZRVDevelopDev-c000000000000000");
    ZRVBASE* camera = cydev[0].qcam.load();
    ASSERT_NE(dynamic_cast<ZRVG3COMMON*>(camera), nullptr);
    EXPECT_EQ(camera->camtype, 4046);
    // The placeholder 9000 x 7000 sizes the frame queue.
    EXPECT_EQ(cydev[0].imagequeuelength.load(), (9000u + 100) * (7000 + 100) * 4);
    // The product id alone names the type: no model query (0xCA at index 8).
    const std::vector<sim::LogEntry> asked = plugged->log().controls(0xCA);
    ASSERT_FALSE(asked.empty()) << "the serial is asked for";
    for (const sim::LogEntry& e : asked) EXPECT_NE(e.index, 8) << sim::describe(e);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
}

}  // namespace
