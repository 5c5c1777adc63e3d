// The channel-driver layer against the simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "PcieFixture.h"
#include "tests/support/LogCapture.h"
#include "transport/fpga.h"

namespace {

using pcietest::Bytes;
using pcietest::consoleHas;

class FpgaTest : public ::testing::Test {
protected:
    void SetUp() override { platform::recorder::clearAll(); }
    void TearDown() override {
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }

    std::shared_ptr<sim::PcieCard> plug(const std::string& name, int32_t channels) {
        auto card = std::make_shared<sim::PcieCard>(name, channels, 0x6618, 0x0100 + channels);
        EXPECT_FALSE(sim::SimBus::instance().plug(FPGA_DRIVER_GUID, card).empty());
        return card;
    }
};

TEST_F(FpgaTest, ListCountsTheCardsAndEachFillsItsOwnEntry) {
    fpga_info info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(fpga_list(&info), 0);
    EXPECT_EQ(info.num_fpgas, 0);

    plug("CARD-A", 3);
    plug("CARD-B", 5);
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(fpga_list(&info), 0);
    EXPECT_EQ(info.num_fpgas, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info.id[i], i);  // the id opens the card again as member `id`
        EXPECT_EQ(info.channels[i], 3 + 2 * i);
        EXPECT_STREQ(info.name[i], i == 0 ? "CARD-A" : "CARD-B");
        EXPECT_EQ(info.vid[i], 0x6618);
        EXPECT_EQ(info.did[i], 0x0103 + 2 * i);
    }
    EXPECT_EQ(info.id[2], 0x5A5A5A5A);  // entries of absent cards are left alone
    EXPECT_TRUE(platform::recorder::consoleLines().empty());
}

// Only five entries exist: a sixth card is not asked to fill one.
TEST_F(FpgaTest, ListStopsAtFiveCards) {
    for (int i = 0; i < 6; ++i) plug("CARD" + std::to_string(i), 3);
    fpga_info info{};
    EXPECT_EQ(fpga_list(&info), 0);
    EXPECT_EQ(info.num_fpgas, 5);
    EXPECT_EQ(info.id[4], 4);
}

// The caller's console stays clean: the bad handle goes to the debug log.
TEST_F(FpgaTest, CallsOnAnInvalidHandleLogAndAnswerZero) {
    fpga_t closed{INVALID_HANDLE_VALUE, 0};
    uint8_t data[16] = {};
    for (fpga_t* fpga : {static_cast<fpga_t*>(nullptr), &closed}) {
        platform::recorder::clearAll();
        test::LogCapture log;
        EXPECT_EQ(fpga_send(fpga, 1, data, 4, 0, 1, 100), 0);
        EXPECT_EQ(fpga_recv(fpga, 1, data, 4, 100), 0);
        fpga_reset(fpga);
        fpga_close(fpga);
        EXPECT_TRUE(platform::recorder::consoleLines().empty());
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"ZORVEX|FPGA|fpga_send|Invalid fpga_t device handle",
                                                         "ZORVEX|FPGA|fpga_recv|Invalid fpga_t device handle",
                                                         "ZORVEX|FPGA|fpga_reset|Invalid fpga_t device handle",
                                                         "ZORVEX|FPGA|fpga_close|Invalid fpga_t device handle"}));
    }
}

TEST_F(FpgaTest, OpenOfAMissingCardPrintsTheEnumerationError) {
    plug("CARD-A", 3);
    EXPECT_EQ(fpga_open(1), nullptr);
    EXPECT_TRUE(consoleHas("SetupDiEnumDeviceInterfaces failed, Error: 259\n"));
}

TEST_F(FpgaTest, RefusedTransfersPrintTheControlError) {
    plug("CARD-A", 3);
    fpga_t* fpga = fpga_open(0);
    ASSERT_NE(fpga, nullptr);
    uint8_t data[64] = {};
    EXPECT_EQ(fpga_send(fpga, 3, data, 4, 0, 1, 100), 0);  // no channel 3 on this card
    EXPECT_EQ(fpga_recv(fpga, 0, data, -1, 100), 0);
    EXPECT_EQ(platform::recorder::consoleLines(), std::vector<std::string>(2, "Error in DeviceIoControl: 87\n"));
    fpga_close(fpga);
}

// A send the card's driver does not take moves no words and leaves nothing
// of its packet: the same request sent again gets the one reply.
TEST_F(FpgaTest, FailedSendTakesNoWords) {
    auto card = plug("CARD-A", 3);
    fpga_t* fpga = fpga_open(0);
    ASSERT_NE(fpga, nullptr);
    card->faults().failSend(0);
    const uint32_t request[8] = {0, 2, 0x00005555, 0x55EEAACC, 0, 0, 0, 0};
    EXPECT_EQ(fpga_send(fpga, 0, request, 8, 0, 1, 1000), 0);
    EXPECT_EQ(platform::recorder::consoleLines(), std::vector<std::string>{"Error in DeviceIoControl: 31\n"});
    EXPECT_EQ(fpga_send(fpga, 0, request, 8, 0, 1, 1000), 8);
    uint32_t reply[32] = {};
    platform::clock::setScale(20);
    EXPECT_EQ(fpga_recv(fpga, 0, reply, 32, 200), 16) << "one reply, of the request taken";
    EXPECT_EQ(reply[2], 0x00005555u);
    fpga_close(fpga);
}

// The time-out ends a receive with what arrived: 16 words of a register
// reply, or nothing.
TEST_F(FpgaTest, ReceiveTimeOutAnswersThePartialCount) {
    platform::clock::setScale(20);
    plug("CARD-A", 3);
    fpga_t* fpga = fpga_open(0);
    ASSERT_NE(fpga, nullptr);
    const uint32_t request[8] = {0, 2, 0x00005555, 0x55EEAACC, 0, 0, 0, 0};
    EXPECT_EQ(fpga_send(fpga, 0, request, 8, 0, 1, 1000), 8);
    uint32_t reply[32] = {};
    EXPECT_EQ(fpga_recv(fpga, 0, reply, 32, 200), 16);
    EXPECT_EQ(reply[2], 0x00005555u);  // the card echoes the request
    EXPECT_TRUE(consoleHas("Operation timed out or was aborted\n"));

    platform::recorder::clearAll();
    EXPECT_EQ(fpga_recv(fpga, 0, reply, 16, 200), 0);
    EXPECT_EQ(platform::recorder::consoleLines(), std::vector<std::string>{"Operation timed out or was aborted\n"});
    fpga_close(fpga);
}

// Reset ends what waits on every channel but leaves the camera's DDR alone.
TEST_F(FpgaTest, ResetCancelsPendingReceivesAndKeepsTheDdr) {
    auto card = plug("CARD-A", 3);
    auto sensor = card->addCamera(0xC414, pcietest::cameraId());
    ASSERT_TRUE(sensor->injectBlock(Bytes(16, 0x11)));
    fpga_t* fpga = fpga_open(0);
    ASSERT_NE(fpga, nullptr);
    uint32_t reply[28] = {};
    auto waiting = std::async(std::launch::async, [&] { return fpga_recv(fpga, 2, reply, 28, 600000); });
    ASSERT_TRUE(pcietest::waitFor([&] { return card->pendingReceives() == 1; }, 10000));
    fpga_reset(fpga);
    EXPECT_EQ(waiting.get(), 0);
    EXPECT_TRUE(consoleHas("Operation timed out or was aborted\n"));
    EXPECT_EQ(sensor->ddrBytes(), uint64_t{PCIE_BLOCK_BYTES});
    EXPECT_FALSE(sensor->dmaEnabled());
    fpga_close(fpga);
}

// A camera gone from the bus: a waiting receive and later ones end as
// time-outs do, without waiting for theirs; the loss is printed once.
TEST_F(FpgaTest, UnpluggedCardEndsReceivesAsTimeOuts) {
    auto card = plug("CARD-A", 3);
    fpga_t* fpga = fpga_open(0);
    ASSERT_NE(fpga, nullptr);
    uint32_t reply[16] = {};
    auto waiting = std::async(std::launch::async, [&] { return fpga_recv(fpga, 0, reply, 16, 600000); });
    ASSERT_TRUE(pcietest::waitFor([&] { return card->pendingReceives() == 1; }, 10000));
    card->unplug();
    EXPECT_EQ(waiting.get(), 0);
    EXPECT_EQ(fpga_recv(fpga, 0, reply, 16, 600000), 0);
    EXPECT_EQ(platform::recorder::consoleLines(), std::vector<std::string>{"Operation timed out or was aborted\n"});
    fpga_close(fpga);
}

}  // namespace
