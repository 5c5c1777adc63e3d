// The DDR reader's PCIe road: the card's DDR count is awaited until it holds
// the frame, which is then read straight into rawarray.
#include <thread>

#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "tests/pcie/PcieFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using pcietest::DEPTH;
using pcietest::HEIGHT;
using pcietest::WIDTH;

class PcieCamera : public ZRVG3COOLBASE {
public:
    PcieCamera() {
        ccdimagew = WIDTH;
        ccdimageh = HEIGHT;
        IsColor = 0;
        usbtype = ZORVEX_USBTYPE_PCIE;
    }
};

class DdrPcie : public pcietest::PcieTest {
protected:
    void SetUp() override {
        PcieTest::SetUp();
        CYDEV& d = record();
        d.qcam = &object;
        ASSERT_EQ(object.AllocImageBuffers(), 0u);
        ASSERT_EQ(InitSyncQCamSingle(camera.get(), WIDTH, HEIGHT, DEPTH), 0);
    }

    uint32_t read() {
        return object.ReadImageInDDR_Tarvos(camera.get(), WIDTH, HEIGHT, DEPTH, 1, 1, 1, 2048, 0, nullptr, 0);
    }

    PcieCamera object;
};

// The frame comes into the DDR while the reader waits for it.
TEST_F(DdrPcie, ReadsTheFrameOnceTheDDRHoldsIt) {
    std::thread exposure([&] {
        Sleep(200);
        sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    });
    EXPECT_EQ(read(), 0u);
    exposure.join();
    EXPECT_TRUE(pcietest::matchesPixelCode(object.rawarray, WIDTH, HEIGHT, 0));
    EXPECT_EQ(sensor->ddrBytes(), 0u);
}

TEST_F(DdrPcie, QuitFlagEndsTheWait) {
    object.flagquit = 1;
    EXPECT_EQ(read(), 0u);
    std::thread cancel([&] {
        Sleep(200);
        object.flagquit = 1;
    });
    object.flagquit = 0;
    EXPECT_EQ(read(), 0u);
    cancel.join();
    // A frame that arrives later stays in the DDR.
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    EXPECT_GT(sensor->ddrBytes(), 0u);
    EXPECT_EQ(sensor->startCommands(), 0u);
}

// A block the card delivers short leaves part of the frame unread: no frame
// (the card's receive time-out on a loaded host ends a block the same way).
TEST_F(DdrPcie, ShortBlockIsNoFrame) {
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    card->faults().shortBulk(1, PCIE_BLOCK_BYTES - 4);
    test::LogCapture log;
    EXPECT_EQ(read(), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| PCIe frame read incomplete, no frame"));
}

// A DDR that never holds the frame ends the wait at the deadline.
TEST_F(DdrPcie, EmptyDDRUntilTheDeadline) {
    platform::clock::setScale(20);
    object.singleframetimeout = 2000;
    test::LogCapture log;
    EXPECT_EQ(read(), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| PCIe DDR count below the frame at the deadline"));
}

// rawarray must hold the frame and one block more.
TEST_F(DdrPcie, FrameLargerThanRawarrayIsRefused) {
    ASSERT_EQ(InitSyncQCamSingle(camera.get(), WIDTH, 2 * HEIGHT, DEPTH), 0);
    sensor->injectFrames(WIDTH, 2 * HEIGHT, DEPTH, 1);
    EXPECT_EQ(read(), ZORVEX_ERROR);
    EXPECT_EQ(sensor->startCommands(), 0u);
}

}  // namespace
