// The FPGA register operations, the DDR level reads and the operation bodies
// the USB3 classes share, checked against the request log and the simulated
// camera's register file.
#include "Usb3Fixture.h"
#include <cmath>

#include "cameras/usb3/Usb3SharedOps.h"

namespace {

using namespace usb3test;

using FpgaRegisters = Usb3Test;

struct Write {
    uint16_t value;
    uint16_t reg;
};

std::vector<Write> writes(const std::vector<sim::LogEntry>& log) {
    std::vector<Write> out;
    for (const sim::LogEntry& e : log) out.push_back({e.value, e.index});
    return out;
}

void expectWrites(const std::vector<sim::LogEntry>& log, const std::vector<Write>& want) {
    const std::vector<Write> got = writes(log);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].value, want[i].value) << "write " << i;
        EXPECT_EQ(got[i].reg, want[i].reg) << "write " << i;
    }
}

TEST_F(FpgaRegisters, MultiByteValuesGoMostSignificantFirstIntoTheirRegisters) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    struct Row {
        const char* name;
        std::function<uint32_t()> call;
        std::vector<Write> want;
    };
    void* h = handle();
    const Row rows[] = {
        {"vmax", [&] { return cam->SetFPGAVMAX(h, 0x00012345); }, {{0x00, 22}, {0x01, 23}, {0x23, 24}, {0x45, 25}}},
        {"hmax", [&] { return cam->SetFPGAHMAX(h, 0xA1B2C3D4); }, {{0xA1, 26}, {0xB2, 27}, {0xC3, 28}, {0xD4, 29}}},
        {"41..44", [&] { return cam->SetFPGARegs41To44(h, 0xFFFFFFFF); }, {{0xFF, 41}, {0xFF, 42}, {0xFF, 43}, {0xFF, 44}}},
        {"amplifier end", [&] { return cam->SetFPGAAMPVEnd(h, 0x11223344); }, {{0x11, 12}, {0x22, 13}, {0x33, 9}, {0x44, 10}}},
        {"amplifier start", [&] { return cam->SetFPGAAMPVStart(h, 0x11223344); },
         {{0x11, 16}, {0x22, 17}, {0x33, 14}, {0x44, 15}}},
        {"37/38", [&] { return cam->SetFPGARegs37And38(h, 0x12345); }, {{0x23, 37}, {0x45, 38}}},
        {"31..33", [&] { return cam->SetFPGARegs31To33(h, 39890); }, {{0, 31}, {0x9B, 32}, {0xD2, 33}}},
        {"digital gain", [&] { return cam->SetFPGADigitalGain(h, 0x1234); }, {{0x1234, 18}, {1, 19}, {1, 20}, {1, 21}}},
        {"bits 12", [&] { return cam->SetFPGABitsMode(h, 12); }, {{1, 2}}},
        {"bits 16", [&] { return cam->SetFPGABitsMode(h, 16); }, {{1, 2}}},
        {"bits 8", [&] { return cam->SetFPGABitsMode(h, 8); }, {{0, 2}}},
        {"amplifier", [&] { return cam->SetFPGAAMPV(h, 0x101); }, {{1, 8}}},
        {"40, 54, 55", [&] { return cam->SetFPGAReg40(h, 2) | cam->SetFPGAReg54(h, 1) | cam->SetFPGAReg55(h, 0x302); },
         {{2, 40}, {1, 54}, {2, 55}}},
        {"run, mode, ddr, 34",
         [&] {
             return cam->StartFPGARun(h) | cam->SetFPGASingleMode(h) | cam->EnableFPGADDR(h) | cam->ClearFPGAReg34(h) |
                    cam->SetFPGALiveMode(h) | cam->DisableFPGADDR(h) | cam->StopFPGARun(h);
         },
         {{1, 35}, {1, 36}, {1, 30}, {0, 34}, {0, 36}, {0, 30}, {0, 35}}},
        {"pulses", [&] { return cam->PulseFPGAReg1(h) | cam->PulseFPGAReg0(h); }, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        driver->log().clear();
        EXPECT_EQ(row.call(), 0u);
        const std::vector<sim::LogEntry> sent = controls(0xB9);
        expectWrites(sent, row.want);
        for (const sim::LogEntry& e : sent) EXPECT_EQ(e.data, Bytes{0}) << "the data byte carries nothing";
    }
    // The camera took the values from wValue (low byte).
    const sim::Usb3Registers regs = simcam->registers();
    EXPECT_EQ(regs.fpga[22], 0x00);
    EXPECT_EQ(regs.fpga[25], 0x45);
    EXPECT_EQ(regs.fpga[18], 0x34);
    EXPECT_EQ(regs.fpga[0], 1) << "reset pulsed low, left high";
}

// Several writes: all are sent, the last one answers.
TEST_F(FpgaRegisters, EveryWriteOfAGroupIsSentAndTheLastAnswers) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));  // product 0x0175: no recovery, failures are reported
    driver->faults().stallControl(0xB9, 1);
    EXPECT_EQ(cam->SetFPGAVMAX(handle(), 0x01020304), 0u) << "the first write failed, the last did not";
    EXPECT_EQ(controls(0xB9).size(), 4u);
    driver->faults().failControl(0xB9, 1);
    driver->log().clear();
    EXPECT_EQ(cam->SetFPGARegs37And38(handle(), 0x102), 0u);
    driver->faults().stallControl(0xB9, 1);
    EXPECT_EQ(cam->WriteFPGAReg(handle(), 5, 1), FAILED);
}

TEST_F(FpgaRegisters, DdrLevelReads) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    Bytes reply;
    simcam->setVendorHandler(0xBC, [&](const sim::SetupPacket& s, uint8_t* data) {
        for (uint16_t i = 0; i < s.length; ++i) data[i] = i < reply.size() ? reply[i] : 0;
        return sim::ControlResult::ok(s.length);
    });
    reply = {0x01, 0x02, 0x03};
    EXPECT_EQ(cam->readDDRNum(handle()), 0x010203u);
    reply = {0x00, 0x10, 0x00, 0x00};
    EXPECT_EQ(cam->readDDRNumTalo(handle()), 0x40u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|readDDRNumTalo| ddrnumber 64"));
    reply = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(cam->readDDRNumRaw(handle()), 0x12345678u);
    for (const sim::LogEntry& e : controls(0xBC)) {
        EXPECT_EQ(e.requestType & 0x80, 0x80);
        EXPECT_EQ(e.value, 0);
        EXPECT_EQ(e.index, 4);
    }
    const std::vector<sim::LogEntry> reads = controls(0xBC);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].length, 3);
    EXPECT_EQ(reads[1].length, 4);

    // A failed read answers 0, not what a reply buffer held before.
    simcam->setVendorHandler(0xBC, [](const sim::SetupPacket&, uint8_t*) { return sim::ControlResult::stall(); });
    EXPECT_EQ(cam->readDDRNum(handle()), 0u);
    EXPECT_EQ(cam->readDDRNumRaw(handle()), 0u);
}

TEST_F(FpgaRegisters, SharedFpgaWriteAndVersionRead) {
    ASSERT_NO_FATAL_FAILURE(plug(4004));
    EXPECT_EQ(cam->SetWriteFPGA(handle(), 0, 77, 0x5A), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|WriteTarvosFPGA|END"));
    EXPECT_EQ(cam->SetWriteFPGA(handle(), 1, 78, 0xA5), 0u);
    EXPECT_EQ(cam->SetWriteFPGA(handle(), 2, 79, 1), FAILED);
    expectWrites(controls(0xB9), {{0x5A, 77}});
    expectWrites(controls(0xBD), {{0xA5, 78}});
    EXPECT_EQ(simcam->registers().fpgaAux[78], 0xA5);

    // The answer is 0 whatever the camera said.
    driver->faults().stallControl(0xB9, 1);
    EXPECT_EQ(cam->SetWriteFPGA(handle(), 0, 1, 1), 0u);

    uint8_t version[4] = {9, 9, 9, 9};
    EXPECT_EQ(cam->GetFPGAVersion(handle(), 0, version), 0u);
    EXPECT_EQ(Bytes(version, version + 4), (Bytes{0x23, 0x11, 0x07, 0x02}));
    const std::vector<sim::LogEntry> reads = controls(0xBC);
    ASSERT_EQ(reads.size(), 4u);
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reads[i].index, 200 + i);
        EXPECT_EQ(reads[i].length, 1);
    }
    EXPECT_EQ(cam->GetFPGAVersion(handle(), 1, version), FAILED);
    EXPECT_EQ(Bytes(version, version + 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(controls(0xBC).size(), 4u) << "no read for another FPGA";
    EXPECT_EQ(cam->GetFPGAVersion(handle(), 0, nullptr), FAILED);
}

TEST_F(FpgaRegisters, SharedSensorWriteAndStreamMode) {
    ASSERT_NO_FATAL_FAILURE(plug(4002));
    EXPECT_EQ(cam->SetWriteCMOS(handle(), 7, 0x3014, 0x1234), 0u);
    const std::vector<sim::LogEntry> sent = controls(0xB8);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, 0x30);
    EXPECT_EQ(sent[0].index, 0x3014);
    EXPECT_EQ(sent[0].data, Bytes{0x34});
    cam->programbits = cam->cambits;  // a depth the program set, which the mode keeps
    EXPECT_EQ(cam->SetStreamMode(handle(), 2), 0u);
    EXPECT_EQ(cam->streammode, 2) << "the mode byte itself";
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 1u) << "storing the mode sends nothing";
}

TEST(LongExposureBlock, CountAndUnitAsTwoBigEndianHalvesLowHalfFirst) {
    using usb3shared::LongExposureBlock;
    EXPECT_EQ(LongExposureBlock(0xFFFFF), (std::array<uint8_t, 8>{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0}));
    EXPECT_EQ(LongExposureBlock(23242), (std::array<uint8_t, 8>{0x56, 0xCA, 0x00, 0x00, 0x10, 0, 0, 0}));
}

TEST(Truncate, HoldsValuesOutsideTheRangeAtTheEnds) {
    using usb3shared::Truncate;
    EXPECT_EQ(Truncate(12.9), 12);
    EXPECT_EQ(Truncate(-12.9), -12);
    EXPECT_EQ(Truncate(1e30), 0x7FFFFFFF);
    EXPECT_EQ(Truncate(-1e30), INT32_MIN);
    EXPECT_EQ(Truncate(std::nan("")), 0);
}

}  // namespace
