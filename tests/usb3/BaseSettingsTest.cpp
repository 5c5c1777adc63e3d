// The settings operations every USB3 class shares, through a class of the
// tests in front of a simulated camera.
#include <cmath>

#include "PlainCamera.h"
#include "Usb3Fixture.h"

namespace {

using namespace usb3test;

class BaseSettings : public Usb3Test {
protected:
    void SetUp() override {
        Usb3Test::SetUp();
        ASSERT_NO_FATAL_FAILURE(plug(4001));  // product 0x0175: failed requests are reported
        base = std::make_unique<PlainCamera>();
        base->usbtype = ZORVEX_USBTYPE_CYUSB;
        base->IsColor = 0;
        record().qcam = base.get();
        ASSERT_EQ(base->AllocImageBuffers(), 0u);
    }

    void TearDown() override {
        if (device) StopAsyQCamLive(device.get());
        record().qcam = nullptr;
        base.reset();
        Usb3Test::TearDown();
    }

    std::unique_ptr<PlainCamera> base;
};

TEST_F(BaseSettings, BinningTakesEqualOfferedFactorsAndFallsBackToOneByOne) {
    struct Row {
        std::set<uint32_t> offered;
        uint32_t xbin, ybin;
        uint32_t result;
        uint32_t bin;  // afterwards (the previous factors were 3)
        const char* line;
    };
    const std::set<uint32_t> oneTwo = {CAM_BIN1X1MODE, CAM_BIN2X2MODE};
    const Row rows[] = {
        {oneTwo, 2, 2, 0, 2, nullptr},
        {oneTwo, 1, 1, 0, 1, nullptr},
        {oneTwo, 2, 1, 0, 1, nullptr},
        {oneTwo, 3, 3, FAILED, 3, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN3X3MODE) ?"},
        {oneTwo, 4, 4, FAILED, 3, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN4X4MODE) ?"},
        {{CAM_BIN4X4MODE}, 4, 4, 0, 4, nullptr},
        {{CAM_BIN2X2MODE}, 1, 1, FAILED, 3, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?"},
        {{CAM_BIN2X2MODE}, 2, 1, FAILED, 3,
         "ZORVEX|ZRVG3BASE|SetChipBinMode|the settings not support,using the defaut binmode 21"},
        {oneTwo, 0, 11, 0, 1, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.xbin << "x" << r.ybin);
        base->offered = r.offered;
        base->camxbin = base->camybin = 3;
        log.clear();
        EXPECT_EQ(base->SetChipBinMode(handle(), r.xbin, r.ybin), r.result);
        EXPECT_EQ(base->camxbin, r.bin);
        EXPECT_EQ(base->camybin, r.bin);
        if (r.line != nullptr) {
            EXPECT_TRUE(log.hasLine(r.line));
        }
    }
}

// The region is binned: its output grows with the factors, so the binned
// extent is checked against the chip.
TEST_F(BaseSettings, PlainRegionSetter) {
    base->camxbin = base->camybin = 2;
    base->cambits = 16;
    EXPECT_EQ(base->SetChipResolution(handle(), 0, 0, 100, 50), 0u);
    EXPECT_EQ(base->chipoutputsizex, 200u);
    EXPECT_EQ(base->chipoutputsizey, 100u);
    EXPECT_EQ(base->roixsize, 200u);
    EXPECT_EQ(base->camy, 100u);
    EXPECT_EQ(base->psize, 16u * 200 * 100 / 8);
    uint32_t area[4];
    base->GetEffectiveArea(&area[0], &area[1], &area[2], &area[3]);
    EXPECT_EQ(std::vector<uint32_t>(area, area + 4), (std::vector<uint32_t>{0, 0, 100, 50}));
    EXPECT_EQ(base->lastxsize, 100u);

    EXPECT_EQ(base->SetChipResolution(handle(), 0, 0, 1000, 500), FAILED) << "2000 binned columns on a 1920 chip";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|SetChipResolution|x + xsize > 1920 || y + ysize > 1200"));
    EXPECT_EQ(base->chipoutputsizex, 200u) << "nothing changed";
    EXPECT_EQ(base->SetChipResolution(handle(), 0xFFFFFFF0u, 0, 0x20, 10), FAILED) << "no wrap-around";
    base->camxbin = base->camybin = 1;
    EXPECT_EQ(base->SetChipResolution(handle(), 920, 200, 1000, 1000), 0u);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 0u);
}

TEST_F(BaseSettings, StoredSettingsAreSentAgainWithTheGainLast) {
    base->offered = {CONTROL_USBTRAFFIC, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_WBRED, CONTROL_WBGREEN,
                     CONTROL_WBBLUE};
    base->usbtraffic = 40;
    base->camoffset = 7;
    base->camtime = 1000;
    base->camred2green = 10;
    base->camgreen = 20;
    base->camblue2green = 30;
    EXPECT_EQ(base->ReSetParams2cam(handle()), FAILED) << "no gain control";
    EXPECT_EQ(base->calls, (std::vector<std::string>{"SetChipExposeTime 1000", "SetChipOffset 7",
                                                     "SetChipExposeTime 1000"}));
    EXPECT_EQ(controls(0xF7).size(), 1u);
    EXPECT_EQ(controls(0xF6).size(), 1u);

    base->offered.insert(CONTROL_GAIN);
    base->camgain = 33;
    base->calls.clear();
    EXPECT_EQ(base->ReSetParams2cam(handle()), 0u);
    EXPECT_EQ(base->calls.back(), "SetChipGain 33");

    base->results["SetChipOffset"] = 9;
    base->calls.clear();
    EXPECT_EQ(base->ReSetParams2cam(handle()), 9u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|ReSetParams2cam|ReSetChipOffset"));
    EXPECT_EQ(base->calls.back(), "SetChipOffset 7") << "stops at the failure";
}

TEST_F(BaseSettings, WhiteBalanceSendsTheIntegerPartsLowByte) {
    struct Row {
        double value;
        uint8_t byte;
    };
    for (const Row& r : {Row{64.9, 64}, Row{300.7, 44}, Row{-1, 255}, Row{std::nan(""), 0}, Row{1e300, 0}}) {
        SCOPED_TRACE(r.value);
        driver->log().clear();
        EXPECT_EQ(base->SetChipWBRed(handle(), r.value), 0u);
        EXPECT_EQ(base->SetChipWBGreen(handle(), r.value), 0u);
        EXPECT_EQ(base->SetChipWBBlue(handle(), r.value), 0u);
        std::vector<std::pair<uint8_t, Bytes>> sent;
        for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::Control)) sent.push_back({e.request, e.data});
        EXPECT_EQ(sent, (std::vector<std::pair<uint8_t, Bytes>>{
                            {0xF7, {r.byte}}, {0xF5, {r.byte}}, {0xF8, {r.byte}}, {0xF6, {r.byte}}}));
    }
    EXPECT_EQ(base->camgreen, 1e300);
    driver->faults().stallControl(0xF8, 1);
    EXPECT_EQ(base->SetChipWBGreen(handle(), 1), FAILED) << "the second request answers";
}

TEST_F(BaseSettings, TrafficReappliesTheExposureAndSpeedIsOnlyStored) {
    base->camtime = 5000;
    EXPECT_EQ(base->SetChipUSBTraffic(handle(), 20), FAILED);
    EXPECT_EQ(base->SetChipSpeed(handle(), 1), FAILED);
    EXPECT_TRUE(base->calls.empty());
    base->offered = {CONTROL_USBTRAFFIC, CONTROL_SPEED};
    base->results["SetChipExposeTime"] = 3;
    EXPECT_EQ(base->SetChipUSBTraffic(handle(), 20), 3u);
    EXPECT_EQ(base->usbtraffic, 20u);
    EXPECT_EQ(base->calls, std::vector<std::string>{"SetChipExposeTime 5000"});
    EXPECT_EQ(base->SetChipSpeed(handle(), 2), 0u);
    EXPECT_EQ(base->camspeed, 2u);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 0u);
}

TEST_F(BaseSettings, GuidePulseRelaysAndRefusals) {
    EXPECT_EQ(base->Send2GuiderPort(handle(), 0, 1), FAILED) << "no guide port";
    base->offered = {CONTROL_ST4PORT};
    struct Row {
        uint32_t direction;
        uint16_t index;
        uint8_t on;
    };
    for (const Row& r : {Row{0, 0x20, 0x80}, Row{1, 0x40, 0x10}, Row{2, 0x10, 0x20}, Row{3, 0x80, 0x40}}) {
        SCOPED_TRACE(r.direction);
        driver->log().clear();
        EXPECT_EQ(base->Send2GuiderPort(handle(), r.direction, 1), 0u);
        const std::vector<sim::LogEntry> sent = controls(0xC0);
        ASSERT_EQ(sent.size(), 2u);
        for (const sim::LogEntry& e : sent) {
            EXPECT_EQ(e.index, r.index);
            EXPECT_EQ(e.value, 0);
        }
        EXPECT_EQ(sent[0].data, Bytes{r.on});
        EXPECT_EQ(sent[1].data, Bytes{static_cast<uint8_t>(r.on | 1)});
    }
    driver->log().clear();
    EXPECT_EQ(base->Send2GuiderPort(handle(), 4, 10), FAILED);
    EXPECT_TRUE(controls(0xC0).empty());
    driver->faults().stallControl(0xC0, 1);
    EXPECT_EQ(base->Send2GuiderPort(handle(), 0, 1), FAILED) << "either request's failure shows";
    EXPECT_EQ(controls(0xC0).size(), 2u);
}

TEST_F(BaseSettings, FirstSetUpRunsTheOfferedStepsInOrder) {
    base->offered = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_BITSMODE, CONTROL_WBRED};
    base->camgain = 3;
    base->camoffset = 4;
    base->camtime = 5;
    base->readframes = 9;
    base->streammode = 1;
    EXPECT_EQ(base->InitChipRegs(handle()), 0u);
    EXPECT_EQ(base->readframes, 0);
    EXPECT_EQ(base->cambits, 8u) << "live mode starts at 8 bits";
    EXPECT_EQ(base->calls, (std::vector<std::string>{"SetChipGain 3", "SetChipOffset 4", "SetChipBitsMode 8",
                                                     "SetChipExposeTime 5"}));
    EXPECT_EQ(base->chipoutputsizex, 1920u) << "the region is set whatever the class offers";
    std::vector<uint8_t> requests;
    for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::Control)) requests.push_back(e.request);
    EXPECT_EQ(requests, (std::vector<uint8_t>{0xD0, 0xB9, 0xB9, 0xB9, 0xB9, 0xF7}));
    for (int reg = 18; reg <= 21; ++reg) EXPECT_EQ(simcam->registers().fpga[reg], 64);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|InitChipRegs|  InitChipoRegs  END"));

    // The first failing step ends it with its code.
    base->results["SetChipOffset"] = 0x1234;
    base->calls.clear();
    base->streammode = 0;
    EXPECT_EQ(base->InitChipRegs(handle()), 0x1234u);
    EXPECT_EQ(base->cambits, 16u);
    EXPECT_EQ(base->calls, (std::vector<std::string>{"SetChipGain 3", "SetChipOffset 4"}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|InitChipRegs|InitChipRegs SetChipOffset error"));

    // A cooler is set to manual power 0 last.
    base->results.clear();
    base->offered.insert(CONTROL_COOLER);
    driver->log().clear();
    EXPECT_EQ(base->InitChipRegs(handle()), 0u);
    const std::vector<sim::LogEntry> cooler = controls(0xF4);
    ASSERT_EQ(cooler.size(), 1u);
    EXPECT_EQ(cooler[0].data, (Bytes{0, 0}));
    driver->faults().stallControl(0xF4, 1);
    EXPECT_EQ(base->InitChipRegs(handle()), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|InitChipRegs|SetChipCoolPWM error"));
}

TEST_F(BaseSettings, StreamStartsStopsAndSingleExposures) {
    base->chipoutputsizex = 64;
    base->chipoutputsizey = 32;
    base->flagquit = 1;
    EXPECT_EQ(base->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(controls(0xD0).size(), 1u);
    EXPECT_EQ(record().Live.load(), 1);
    EXPECT_EQ(record().frameLen.load(), 64 * 32 * 2) << "16-bit samples";
    EXPECT_EQ(base->flagquit.load(), 0);
    EXPECT_EQ(base->isasylive.load(), 1);

    driver->log().clear();
    EXPECT_EQ(base->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 0u) << "a running stream is read directly";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY"));

    base->lastx = base->lastxsize = 5;
    EXPECT_EQ(base->StopLiveExposure(handle()), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_EQ(base->lastxsize, 0u);
    EXPECT_EQ(base->flagquit.load(), 1);
    EXPECT_EQ(base->isasylive.load(), 0);

    driver->faults().stallControl(0xD0, 1);
    EXPECT_EQ(base->BeginLiveExposure(handle()), FAILED) << "the start request's failure is returned";
    EXPECT_EQ(record().Live.load(), 1) << "the stream starts all the same";
    EXPECT_EQ(base->flagquit.load(), 0);
    // The plain cancels stop the reader (the cooled classes replace them).
    base->BeginLiveExposure(handle());
    EXPECT_EQ(base->ZRVG3BASE::CancelExposing(handle()), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_EQ(base->flagquit.load(), 1);
    base->BeginLiveExposure(handle());
    EXPECT_EQ(base->ZRVG3BASE::CancelExposingAndReadout(handle()), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|CancelExposingAndReadout|ZRVG3BASE CancelExposingAndReadout"));
    base->BeginLiveExposure(handle());
    base->lastysize = 3;
    EXPECT_EQ(base->DisConnectCamera(handle()), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_EQ(base->lastysize, 0u);
    EXPECT_EQ(base->isasylive.load(), 0);
}

// A region that does not fit the output is refused before the queue is read.
TEST_F(BaseSettings, FrameReadsRefuseARegionOutsideTheOutput) {
    base->chipoutputsizex = 64;
    base->chipoutputsizey = 32;
    base->roixsize = 64;
    base->roiysize = 20;
    base->roiystart = 13;
    record().imagequeue.m_nIn = 4096;
    Picture p;
    p.data.assign(base->GetChipMemoryLength(), 0);
    uint32_t w = 7;
    EXPECT_EQ(base->GetLiveFrame(handle(), &w, &p.height, &p.bpp, &p.channels, p.data.data()), FAILED);
    EXPECT_EQ(w, 7u) << "nothing written";
    EXPECT_EQ(base->GetSingleFrame(handle(), &w, &p.height, &p.bpp, &p.channels, p.data.data()), FAILED);
    EXPECT_EQ(record().imagequeue.m_nOut.load(), 0u);
    base->roiystart = 0xFFFFFFF0u;  // would wrap to a small sum
    EXPECT_EQ(base->GetLiveFrame(handle(), &w, &p.height, &p.bpp, &p.channels, p.data.data()), FAILED);
    record().imagequeue.m_nIn = 0;
}

// Stopping waits for a model's exposure thread, but not for ever.
TEST_F(BaseSettings, DisconnectWaitsForTheExposureThreadWithADeadline) {
    platform::clock::setScale(1000);
    record().expThreadRunning = 1;
    EXPECT_EQ(base->DisConnectCamera(handle()), 0u);
    EXPECT_TRUE(log.contains("exposure thread still running"));
    record().expThreadRunning = 0;
}

TEST_F(BaseSettings, CooledCancelsWakeTheTransferWait) {
    base->exposurestate = 3;
    EXPECT_EQ(base->CancelExposing(handle()), 0u);
    EXPECT_EQ(base->flagquit.load(), 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbAbortWait|QUsbAbortWait"));
    log.clear();
    base->exposurestate = 2;
    base->CancelExposing(handle());
    EXPECT_FALSE(log.contains("QUsbAbortWait")) << "no transfer under way";

    base->isasylive = 1;
    EXPECT_EQ(base->CancelExposingAndReadout(handle()), 0u);
    EXPECT_EQ(base->isasylive.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COOLBASE|CancelExposingAndReadout| CancelExposingAndReadout"));
}

}  // namespace
