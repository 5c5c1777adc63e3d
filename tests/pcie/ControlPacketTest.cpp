// The camera packets: register writes, the start command, register reads and
// the tunnelled vendor requests, as the simulated camera receives them.
#include <gtest/gtest.h>

#include "PcieFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using pcietest::Bytes;

using ControlPacketTest = pcietest::PcieTest;

uint32_t le(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

uint32_t sum(const Bytes& b, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += b[i];
    return s;
}

Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

TEST_F(ControlPacketTest, RegisterPacketCarriesTheWholeShadowAndItsByteSum) {
    test::LogCapture log;
    InitCameraRegisters(camera.get());
    EXPECT_EQ(WriteCameraRegister(camera.get(), 6, 0x99), 12);
    const Bytes p = sent(2).back();
    ASSERT_EQ(p.size(), 48u);
    EXPECT_EQ(slice(p, 0, 16), (Bytes{0x40, 0x40, 0x40, 0x40, 3, 0, 0, 0, 0x81, 0x88, 0, 0, 0x22, 0x33, 0xEE, 0xAA}));
    EXPECT_EQ(slice(p, 16, 32), (Bytes{1, 0, 0, 0, 0, 0, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(slice(p, 32, 44), Bytes(12, 0));
    EXPECT_EQ(le(p, 44), sum(p, 32));
    EXPECT_EQ(sensor->regs()[6], 0x99);
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|WriteCameraRegister|Index 6 Value 99 ret 12"));
    EXPECT_EQ(log.count("ZORVEX|PCIE|WriteCameraRegister|ctrl_ch = 2"), 4u);
}

TEST_F(ControlPacketTest, Register1PacketCarriesOnlyThePairOfItsIndex) {
    test::LogCapture log;
    EXPECT_EQ(WriteCameraRegister1(camera.get(), 12, 1), 12);
    const Bytes p = sent(2).back();
    ASSERT_EQ(p.size(), 48u);
    EXPECT_EQ(le(p, 0), 4u);
    EXPECT_EQ(le(p, 8), 0x66666665u);
    EXPECT_EQ(slice(p, 16, 20), Bytes(4, 0));
    EXPECT_EQ(slice(p, 20, 22), (Bytes{0x0C, 0x01}));
    EXPECT_EQ(slice(p, 22, 44), Bytes(22, 0));
    EXPECT_EQ(le(p, 44), sum(p, 32));
    EXPECT_EQ(camera->regs1[12], 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|WriteCameraRegister1|Index c Value 1 ret 12"));

    WriteCameraRegister1Sequence(camera.get());
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {{12, 1}, {10, 1}, {10, 0}, {11, 0}, {11, 1},
                                                               {12, 1}, {12, 0}, {13, 0}, {14, 2}, {14, 0}};
    EXPECT_EQ(sensor->register1Writes(), expected);
}

TEST_F(ControlPacketTest, StartCommandHasItsFixedWord) {
    EXPECT_EQ(SendStartCommand(camera.get(), 500), 12);
    const Bytes expected = {0x44, 0x33, 0x22, 0x11, 3, 0, 0,    0,    0x65, 0x66, 0x66, 0x66, 0x22, 0x33, 0xEE, 0xAA,
                            0,    0,    0,    0,    0, 0, 0x0D, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
                            0,    0,    0,    0,    0, 0, 0,    0,    0,    0,    0,    0,    0xD1, 0x9C, 0xFA, 0x35};
    EXPECT_EQ(sent(2).back(), expected);
    EXPECT_EQ(sensor->startCommands(), 1u);
    EXPECT_TRUE(sensor->dmaEnabled());
}

// Value at 18, index at 20, although the arguments come as (index, value).
TEST_F(ControlPacketTest, VendCommandPacketNumbersFromOneAndIsBracketedByRegister1Writes) {
    const uint8_t data[2] = {0x12, 0x34};
    uint8_t reply[80];
    EXPECT_EQ(VendCommand(camera.get(), 0xB9, 0x1234, 0x5678, 2, data, reply), 0u);
    std::vector<Bytes> packets = sent(2);
    const Bytes p = packets[3];  // after three register-1 writes
    ASSERT_EQ(p.size(), 112u);
    EXPECT_EQ(le(p, 0), 1u);
    EXPECT_EQ(slice(p, 4, 16), (Bytes{7, 0, 0, 0, 0x71, 0x77, 0, 0, 0x22, 0x33, 0xEE, 0xAA}));
    EXPECT_EQ(slice(p, 16, 26), (Bytes{0, 0xB9, 0x78, 0x56, 0x34, 0x12, 2, 0, 0x12, 0x34}));
    EXPECT_EQ(slice(p, 26, 108), Bytes(82, 0));
    EXPECT_EQ(le(p, 108), sum(p, 96));
    const std::vector<std::pair<uint8_t, uint8_t>> bracket = {{14, 2}, {14, 0}, {14, 1}, {14, 0}};
    EXPECT_EQ(sensor->register1Writes(), bracket);
    EXPECT_EQ(packets.size(), 5u);

    const std::vector<sim::LogEntry> controls = card->log().controls(0xB9);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].requestType, 0x40);
    EXPECT_EQ(controls[0].value, 0x5678);
    EXPECT_EQ(controls[0].index, 0x1234);

    VendCommand(camera.get(), 0xB9, 0, 0, 0, nullptr, reply);
    EXPECT_EQ(le(sent(2)[8], 0), 2u);
}

TEST_F(ControlPacketTest, VendCommandReplyCarriesTheAnswerOrZeros) {
    sensor->setVendorAnswer(0xBC, 4, {0x01, 0x02, 0x03});
    uint8_t reply[80];
    std::fill(std::begin(reply), std::end(reply), 0xEE);
    VendCommand(camera.get(), 0xBC, 4, 1, 1, nullptr, reply);
    EXPECT_EQ(Bytes(reply, reply + 4), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(card->log().controls(0xBC).at(0).requestType, 0xC0);

    // A camera that never answers: the receive times out, the reply is zeros.
    platform::clock::setScale(200);
    card->faults().failControl(0xBC);
    std::fill(std::begin(reply), std::end(reply), 0xEE);
    test::LogCapture log;
    EXPECT_EQ(VendCommand(camera.get(), 0xBC, 4, 1, 1, nullptr, reply), 0u);
    EXPECT_EQ(Bytes(reply, reply + 80), Bytes(80, 0));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|VendCommand|retSend 28 retRecv 0"));
    EXPECT_TRUE(pcietest::consoleHas("Operation timed out or was aborted\n"));
}

TEST_F(ControlPacketTest, CameraIdsComeFromInfoItemsFourAndNine) {
    test::LogCapture log;
    uint16_t vid = 0, pid = 0;
    EXPECT_EQ(GetCameraVIDPID(camera.get(), &vid, &pid), 0u);
    EXPECT_EQ(vid, 0x6618);
    EXPECT_EQ(pid, 0xC414);
    EXPECT_EQ(camera->vidpidFlag, 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|GetCameraVIDPID|6618 c414"));
    const sim::LogEntry item4 = card->log().controls(0xD5).at(0);
    EXPECT_EQ(item4.index, 4);
    EXPECT_EQ(item4.length, 64);

    uint8_t id[16] = {};
    EXPECT_EQ(GetCamID(camera.get(), id), 0u);
    EXPECT_EQ(Bytes(id, id + 16), pcietest::cameraId());
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|GetCamID|5a"));

    // Byte 4 other than 1 leaves the flag alone.
    ZRVPCIEHANDLE other;
    other.data_ch = 1;
    other.ctrl_ch = 2;
    other.card = device.get();
    sensor->setVendorAnswer(0xD5, 4, {0x66, 0x18, 0xC4, 0x14, 0x00});
    GetCameraVIDPID(&other, &vid, &pid);
    EXPECT_EQ(other.vidpidFlag, 0);
}

TEST_F(ControlPacketTest, RegisterReadAsksChannelZeroAndPicksReplyByte) {
    sensor->setRegister(20, 0xAB);
    EXPECT_EQ(ReadCameraRegister(camera.get(), 20), 0xAB);
    const Bytes request = sent(0).back();
    EXPECT_EQ(request, (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 0x55, 0x55, 0, 0, 0xCC, 0xAA, 0xEE, 0x55,
                              0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0,    0,    0,    0}));
}

TEST_F(ControlPacketTest, DdrLevelIsRegistersSixToNineTimesEight) {
    struct Case {
        std::optional<uint32_t> pinned;
        uint32_t frames;
        uint32_t expected;
    };
    const Case cases[] = {
        {1u, 0, 8},                               // registers 01 00 00 00
        {0x20000000u, 0, 0},                      // 512 MiB: the 32-bit count wraps
        {std::nullopt, 1, 2 * PCIE_BLOCK_BYTES},  // one frame in two whole blocks
    };
    for (const Case& c : cases) {
        sensor->pinDdrLevel(c.pinned);
        sensor->injectFrames(pcietest::WIDTH, pcietest::HEIGHT, pcietest::DEPTH, c.frames);
        EXPECT_EQ(GetPCIESingleDDRNumber(camera.get()), c.expected);
    }
}

// Indexes past the shadows, register numbers past the reply and data past
// the packet's 64 bytes are refused or cut, never copied out of bounds.
TEST_F(ControlPacketTest, OutOfRangeArgumentsAreRefusedOrCut) {
    test::LogCapture log;
    EXPECT_EQ(WriteCameraRegister(camera.get(), 16, 1), 0);
    EXPECT_EQ(WriteCameraRegister1(camera.get(), 200, 1), 0);
    EXPECT_EQ(ReadCameraRegister(camera.get(), 48), 0);
    EXPECT_TRUE(sent(0).empty());
    EXPECT_TRUE(sent(2).empty());
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|WriteCameraRegister|index 16 out of range"));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|WriteCameraRegister1|index 200 out of range"));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|ReadCameraRegister|register 48 out of range"));

    const Bytes data(100, 0x77);
    VendCommand(camera.get(), 0xB5, 0, 0, 100, data.data(), nullptr);
    const Bytes p = sent(2)[3];
    EXPECT_EQ(slice(p, 22, 24), (Bytes{64, 0}));
    EXPECT_EQ(slice(p, 24, 88), Bytes(64, 0x77));
    EXPECT_EQ(slice(p, 88, 108), Bytes(20, 0));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIE|VendCommand|length 100 cut to 64"));

    EXPECT_EQ(WriteCameraRegister(nullptr, 1, 1), 0);
    EXPECT_EQ(VendCommand(nullptr, 0xB5, 0, 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(GetPCIESingleDDRNumber(nullptr), 0u);
}

}  // namespace
