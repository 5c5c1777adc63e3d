// Vendor requests of a PCIe camera, tunnelled through the card's control
// channel; no bulk transfers there.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "sim/bus/PcieCamera.h"
#include "sim/bus/PcieCard.h"
#include "sim/bus/SimBus.h"
#include "tests/support/LogCapture.h"
#include "transport/PCIE.h"
#include "transport/ZRVCAM.h"
#include "ZrvTest.h"

namespace {

using namespace zrvtest;

class ZrvcamPcieVendorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clock::setScale(TIME_SCALE);
        card = std::make_shared<sim::PcieCard>("ZRVPCIE", 3);
        sensor = card->addCamera(0xC414, Bytes(16, 0x5A));
        ASSERT_FALSE(sim::SimBus::instance().plug(FPGA_DRIVER_GUID, card).empty());
        ASSERT_NE(device.Open(0), nullptr);
        pcie.data_ch = 1;
        pcie.ctrl_ch = 2;
        pcie.card = &device;
        cam.usbtype = 5;
        card->log().clear();
    }

    void TearDown() override { sim::SimBus::instance().unplugAll(); }

    // The tunnelled vendor packets, in order.
    std::vector<sim::PcieVendorPacket> vendorPackets() const {
        std::vector<sim::PcieVendorPacket> out;
        for (const sim::LogEntry& e : card->log().entries(Kind::BulkOut)) {
            sim::PcieVendorPacket p;
            if (e.endpoint == 2 && sim::PcieCamera::decodeVendorPacket(e.data.data(), e.data.size(), &p)) {
                out.push_back(p);
            }
        }
        return out;
    }

    test::LogCapture log;
    std::shared_ptr<sim::PcieCard> card;
    std::shared_ptr<sim::PcieCamera> sensor;
    ZRVPCIEDEVICE device;
    ZRVPCIEHANDLE pcie;
    ZRVCAM cam;
};

// Reads send length 1 and a zero data field, and take the front of the reply;
// the argument order is (index, value) but the packet carries value first.
TEST_F(ZrvcamPcieVendorTest, ReadsTakeTheFrontOfTheEightyByteReply) {
    Bytes answer(80);
    for (size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<uint8_t>(0x80 + i);
    sensor->setVendorAnswer(0xD5, 4, answer);
    Bytes buffer(100, 0xEE);
    EXPECT_EQ(cam.vendRXD_Ex(&pcie, 0xD5, 0, 4, buffer.data(), 64), 0u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 64), Bytes(answer.begin(), answer.begin() + 64));
    EXPECT_EQ(buffer[64], 0xEE);

    // A longer read is cut to the 80 reply bytes.
    EXPECT_EQ(cam.vendRXD_Ex(&pcie, 0xD5, 0, 4, buffer.data(), 100), 0u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 80), answer);
    EXPECT_EQ(Bytes(buffer.begin() + 80, buffer.end()), Bytes(20, 0xEE));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendRXD_Ex|PCIE length 100 cut to 80"));

    std::vector<sim::PcieVendorPacket> packets = vendorPackets();
    ASSERT_EQ(packets.size(), 2u);
    for (const sim::PcieVendorPacket& p : packets) {
        EXPECT_EQ(p.request, 0xD5);
        EXPECT_EQ(p.value, 0);
        EXPECT_EQ(p.index, 4);
        EXPECT_EQ(p.length, 1);
        EXPECT_EQ(p.data, Bytes{0});
    }
}

// vendTXD_Ex answers by the exchange: 0 once the camera replied, failure
// when it did not (the card gone).
TEST_F(ZrvcamPcieVendorTest, WritesCarryTheirDataAndTxdExAnswersTheExchange) {
    uint8_t data[70];
    for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(cam.vendTXD_Ex(&pcie, 0xB9, 0x1234, 0x5678, data, 2), 0u);
    EXPECT_EQ(cam.vendTXD(&pcie, 0xB5, data, 70), 0u);  // cut to the 64-byte data field
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD_Ex|PCIE VendCommand START"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD_Ex|PCIE VendCommand END"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD|PCIE length 70 cut to 64"));

    std::vector<sim::PcieVendorPacket> packets = vendorPackets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].request, 0xB9);
    EXPECT_EQ(packets[0].value, 0x1234);
    EXPECT_EQ(packets[0].index, 0x5678);
    EXPECT_EQ(packets[0].data, (Bytes{1, 2}));
    EXPECT_EQ(packets[1].length, 64);
    EXPECT_EQ(packets[1].data, Bytes(data, data + 64));

    card->unplug();
    EXPECT_EQ(cam.vendTXD_Ex(&pcie, 0xB9, 0x1234, 0x5678, data, 2), FAILED);
}

TEST_F(ZrvcamPcieVendorTest, NoBulkTransfersAndANullHandleIsRefused) {
    uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(cam.iTXD_Ex(&pcie, data, 4, 0x01), FAILED);
    EXPECT_EQ(cam.iRXD_Ex(&pcie, data, 4, 0x81), FAILED);
    EXPECT_EQ(cam.sendCoolerCommand(&pcie, 10, 1), FAILED);
    EXPECT_EQ(cam.vendTXD(nullptr, 0xB3, data, 1), FAILED);
    EXPECT_TRUE(card->log().entries().empty());
}

}  // namespace
