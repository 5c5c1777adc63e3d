// The first register set-up and the re-send of the stored settings.
#include <string>
#include <vector>

#include "tests/zrvbase/CameraFixture.h"

namespace {

using namespace zrvbasetest;
using Strings = std::vector<std::string>;

const std::set<uint32_t> ALL_SETTINGS = {CONTROL_SPEED, CONTROL_USBTRAFFIC, CONTROL_GAIN,
                                         CONTROL_OFFSET, CONTROL_BITSMODE, CONTROL_EXPOSETIME};

class Setup : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        base->camspeed = 2;
        base->camx = 640;
        base->camy = 480;
        base->usbtraffic = 40;
        base->camgain = 12;
        base->camoffset = 7;
        base->camtime = 5000;
    }
};

TEST_F(Setup, InitChipRegsReappliesStoredSettingsInOrder) {
    const struct {
        const char* name;
        std::set<uint32_t> available;
        uint8_t streammode;
        const char* failing;  // setter answering 9, or null
        Strings calls;
        uint32_t result;
    } rows[] = {
        {"all, single frame", ALL_SETTINGS, 0, nullptr,
         {"SetChipSpeed 2", "SetChipResolution 0 0 640 480", "SetChipUSBTraffic 40", "SetChipGain 12",
          "SetChipOffset 7", "SetChipBitsMode 16", "SetChipExposeTime 5000"},
         0},
        {"live mode sends 8 bits", {CONTROL_BITSMODE}, 1, nullptr,
         {"SetChipResolution 0 0 640 480", "SetChipBitsMode 8"}, 0},
        {"only what the camera has", {CONTROL_GAIN, CONTROL_EXPOSETIME}, 0, nullptr,
         {"SetChipResolution 0 0 640 480", "SetChipGain 12", "SetChipExposeTime 5000"}, 0},
        {"stops at the first failure", ALL_SETTINGS, 0, "SetChipGain",
         {"SetChipSpeed 2", "SetChipResolution 0 0 640 480", "SetChipUSBTraffic 40", "SetChipGain 12"}, 9},
        {"the region is always sent", {}, 0, "SetChipResolution", {"SetChipResolution 0 0 640 480"}, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        device->log().clear();
        base->calls.clear();
        base->available = row.available;
        base->results.clear();
        if (row.failing) base->results[row.failing] = 9;
        base->streammode = row.streammode;
        log.clear();

        EXPECT_EQ(base->InitChipRegs(usb), row.result);
        EXPECT_EQ(base->calls, row.calls);
        EXPECT_EQ(base->cambits, row.streammode == 0 ? 16u : 8u);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|InitChipRegs|InitChipRegs"));
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|InitChipRegs|InitChipoRegs"));

        // The four white-balance registers follow only a complete set-up.
        const std::vector<sim::LogEntry> sent = device->log().entries(zrvtest::Kind::Control);
        if (row.result != 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 4u);
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].request, 0xF5 + i);
            EXPECT_EQ(sent[i].requestType, 0x40);
            EXPECT_EQ(sent[i].value, 0);
            EXPECT_EQ(sent[i].index, 0);
            EXPECT_EQ(sent[i].data, zrvtest::Bytes{0x40});
        }
    }
}

TEST_F(Setup, ReSetParams2camAnswersTheExposuresResult) {
    const struct {
        const char* name;
        std::set<uint32_t> available;
        const char* failing;
        Strings calls;
        uint32_t result;
    } rows[] = {
        {"all", ALL_SETTINGS, nullptr,
         {"SetChipUSBTraffic 40", "SetChipSpeed 2", "SetChipGain 12", "SetChipOffset 7", "SetChipExposeTime 5000"},
         0},
        {"exposure fails", ALL_SETTINGS, "SetChipExposeTime",
         {"SetChipUSBTraffic 40", "SetChipSpeed 2", "SetChipGain 12", "SetChipOffset 7", "SetChipExposeTime 5000"},
         9},
        {"speed fails", ALL_SETTINGS, "SetChipSpeed", {"SetChipUSBTraffic 40", "SetChipSpeed 2"}, 9},
        {"missing controls are skipped", {CONTROL_OFFSET, CONTROL_EXPOSETIME}, nullptr,
         {"SetChipOffset 7", "SetChipExposeTime 5000"}, 0},
        // Everything re-sent, but a camera without exposure control answers that code.
        {"no exposure control", {CONTROL_GAIN}, nullptr, {"SetChipGain 12"}, ZORVEX_ERROR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        base->calls.clear();
        base->available = row.available;
        base->results.clear();
        if (row.failing) base->results[row.failing] = 9;
        log.clear();
        EXPECT_EQ(base->ReSetParams2cam(usb), row.result);
        EXPECT_EQ(base->calls, row.calls);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|ReSetParams2cam|ReSetParams2cam"));
    }
    EXPECT_EQ(device->log().count(zrvtest::Kind::Control), 0u);
}

}  // namespace
