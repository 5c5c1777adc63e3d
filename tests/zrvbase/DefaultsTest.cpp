// What a camera object that no model specialises answers: the defaults of
// the virtual operations by kind, and the constructor's field defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "sdk/ZRVBASE.h"
#include "zorvex.h"
#include "tests/support/LogCapture.h"

namespace {

using Call = std::function<uint32_t(ZRVBASE&)>;

struct NotImplementedRow {
    const char* word;  // operation word of the log line
    Call call;
    uint32_t expected = ZORVEX_ERROR;
};

std::string notImplemented(const std::string& word) { return "ZORVEX|ZRVBASE|" + word + "|Not implemented"; }

class Defaults : public ::testing::Test {
protected:
    std::unique_ptr<ZRVBASE> cam = std::make_unique<ZRVBASE>();
    test::LogCapture log;
};

TEST_F(Defaults, NotImplementedOperationsFailWithTheirLogLine) {
    char text[8] = "abc";
    uint8_t bytes[8] = {};
    double value = 0;
    const NotImplementedRow rows[] = {
        {"SetChipOffset", [](ZRVBASE& c) { return c.SetChipOffset(nullptr, 1); }},
        {"SetChipExposeTime", [](ZRVBASE& c) { return c.SetChipExposeTime(nullptr, 1); }},
        {"SetChipGain", [](ZRVBASE& c) { return c.SetChipGain(nullptr, 1); }},
        {"SetChipWBRed", [](ZRVBASE& c) { return c.SetChipWBRed(nullptr, 1); }},
        {"SetChipWBGreen", [](ZRVBASE& c) { return c.SetChipWBGreen(nullptr, 1); }},
        {"SetChipWBBlue", [](ZRVBASE& c) { return c.SetChipWBBlue(nullptr, 1); }},
        {"GetControlMinMaxStepValue",
         [&](ZRVBASE& c) { return c.GetControlMinMaxStepValue(6, &value, &value, &value); }},
        {"CorrectWH", [](ZRVBASE& c) { return c.CorrectWH(nullptr); }},
        {"SetChipResolution", [](ZRVBASE& c) { return c.SetChipResolution(nullptr, 0, 0, 8, 8); }},
        {"SetChipUSBTraffic", [](ZRVBASE& c) { return c.SetChipUSBTraffic(nullptr, 1); }},
        {"DeChipRowNoise", [](ZRVBASE& c) { return c.DeChipRowNoise(nullptr, 1); }},
        {"IsChipHasFunction", [](ZRVBASE& c) { return c.IsChipHasFunction(6); }},
        {"AutoTempControl", [](ZRVBASE& c) { return c.AutoTempControl(nullptr, -10); }},
        {"SetChipSpeed", [](ZRVBASE& c) { return c.SetChipSpeed(nullptr, 1); }},
        {"SetChipBitsMode", [](ZRVBASE& c) { return c.SetChipBitsMode(nullptr, 8); }},
        {"Send2GuiderPort", [](ZRVBASE& c) { return c.Send2GuiderPort(nullptr, 1, 100); }},
        {"SetFocusSetting", [](ZRVBASE& c) { return c.SetFocusSetting(nullptr, 1, 1); }},
        {"SetInterCamSerialParam", [](ZRVBASE& c) { return c.SetInterCamSerialParam(nullptr, 1); }},
        {"InterCamSerialTX", [&](ZRVBASE& c) { return c.InterCamSerialTX(nullptr, text, 3); }},
        {"InterCamSerialRX", [&](ZRVBASE& c) { return c.InterCamSerialRX(nullptr, text); }},
        {"Send2OledFast", [&](ZRVBASE& c) { return c.Send2OledFast(nullptr, bytes); }},
        {"InterCamOledOnOff", [](ZRVBASE& c) { return c.InterCamOledOnOff(nullptr, 1); }},
        {"SetInterCamOledBrightness", [](ZRVBASE& c) { return c.SetInterCamOledBrightness(nullptr, 1); }},
        {"SendFourLine2InterCamOled",
         [&](ZRVBASE& c) { return c.SendFourLine2InterCamOled(nullptr, text, text, text, text); }},
        {"SendTwoLine2InterCamOled", [&](ZRVBASE& c) { return c.SendTwoLine2InterCamOled(nullptr, text, text); }},
        {"SendOneLine2InterCamOled", [&](ZRVBASE& c) { return c.SendOneLine2InterCamOled(nullptr, text); }},
        {"GetCameraStatus", [&](ZRVBASE& c) { return c.GetCameraStatus(nullptr, bytes); }},
        {"SendOrder2CFW", [&](ZRVBASE& c) { return c.SendOrder2CFW(nullptr, text, 1); }},
        {"GetCFWStatus", [&](ZRVBASE& c) { return c.GetCFWStatus(nullptr, text); }},
        {"IsCFWPlugged", [](ZRVBASE& c) { return c.IsCFWPlugged(nullptr); }},
        {"ControlShutter", [](ZRVBASE& c) { return c.ControlShutter(nullptr, 1); }},
        {"GetShutterStatus", [](ZRVBASE& c) { return c.GetShutterStatus(nullptr); }},
        {"GetHumidity", [&](ZRVBASE& c) { return c.GetChipHumidity(nullptr, &value); }},
        {"GetChipPressure", [&](ZRVBASE& c) { return c.GetChipPressure(nullptr, &value); }},
        {"SetTrigerFunction", [](ZRVBASE& c) { return c.SetTrigerFunction(nullptr, 1); }},
        {"I2C_Write", [&](ZRVBASE& c) { return c.I2C_Write(nullptr, 0x78, 1, 2, bytes, 2); }},
        {"I2C_Read", [&](ZRVBASE& c) { return c.I2C_Read(nullptr, 0x78, 1, 2, bytes, 2); }},
        {"SetFineTone", [](ZRVBASE& c) { return c.SetFineTone(nullptr, 1, 2, 3, 4); }},
        {"SetGuideModeOnOff", [](ZRVBASE& c) { return c.SetGuideModeOnOff(nullptr, 1); }},
        {"BurstModeStart", [](ZRVBASE& c) { return c.BurstModeStart(nullptr, 1); }},
        {"BurstModeEnd", [](ZRVBASE& c) { return c.BurstModeEnd(nullptr, 2); }},
        {"EnableBurstCountFun", [](ZRVBASE& c) { return c.EnableBurstCountFun(nullptr, 1); }},
        {"EnableBurstMode", [](ZRVBASE& c) { return c.EnableBurstMode(nullptr, 1); }},
        {"ResetFrameCounter", [](ZRVBASE& c) { return c.ResetFrameCounter(nullptr); }},
        {"SetBurstIDLE", [](ZRVBASE& c) { return c.SetBurstIDLE(nullptr); }},
        {"ReleaseBurstIDLE", [](ZRVBASE& c) { return c.ReleaseBurstIDLE(nullptr); }},
        {"SetBurstModePatchNumber", [](ZRVBASE& c) { return c.SetBurstModePatchNumber(nullptr, 3); }},
        {"SetEnableLiveModeAntiRBI", [](ZRVBASE& c) { return c.SetEnableLiveModeAntiRBI(nullptr, 1); }},
        {"SetWriteFPGA", [](ZRVBASE& c) { return c.SetWriteFPGA(nullptr, 0, 1, 2); }},
        {"SetWriteCMOS", [](ZRVBASE& c) { return c.SetWriteCMOS(nullptr, 0, 1, 2); }},
        {"SetZORVEXAdvancedCommand", [](ZRVBASE& c) { return c.SetZORVEXAdvancedCommand(nullptr, 1, 2, 3, 4); }},
        {"EnableImageOSD", [](ZRVBASE& c) { return c.EnableImageOSD(nullptr, 1); }},
        {"SetChipCoolPWM", [](ZRVBASE& c) { return c.SetChipCoolPWM(nullptr, 100); }},
        // Logged as missing, answered otherwise: success, and "no".
        {"SetChipChannels", [](ZRVBASE& c) { return c.SetChipChannels(nullptr, 3); }, 0},
        {"IsSupportHighSpeed", [](ZRVBASE& c) { return uint32_t(c.IsSupportHighSpeed(nullptr)); }, 0},
    };
    for (const NotImplementedRow& row : rows) {
        SCOPED_TRACE(row.word);
        log.clear();
        EXPECT_EQ(row.call(*cam), row.expected);
        EXPECT_EQ(log.lines(), std::vector<std::string>{notImplemented(row.word)});
    }
}

TEST_F(Defaults, OperationsWithoutResultOnlyLog) {
    uint8_t data[4] = {1, 2, 3, 4};
    const std::pair<const char*, std::function<void(ZRVBASE&)>> rows[] = {
        {"InitCmos", [](ZRVBASE& c) { c.InitCmos(nullptr); }},
        {"ConvertDataBIN11", [&](ZRVBASE& c) { c.ConvertDataBIN11(data, 2, 2, 0); }},
        {"ConvertDataBIN22", [&](ZRVBASE& c) { c.ConvertDataBIN22(data, 2, 2, 0); }},
        {"ConvertDataBIN33", [&](ZRVBASE& c) { c.ConvertDataBIN33(data, 2, 2, 0); }},
        {"ConvertDataBIN44", [&](ZRVBASE& c) { c.ConvertDataBIN44(data, 2, 2, 0); }},
    };
    for (const auto& [word, call] : rows) {
        log.clear();
        call(*cam);
        EXPECT_EQ(log.lines(), std::vector<std::string>{notImplemented(word)});
    }
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    log.clear();
    cam->UpdateParameters(nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Defaults, GettersAnswerTheConstructorDefaults) {
    const struct {
        const char* name;
        std::function<double(ZRVBASE&)> get;
        double expected;
        const char* line;  // logged line, or null
    } rows[] = {
        {"offset", [](ZRVBASE& c) { return c.GetChipOffset(nullptr); }, 130.0,
         "ZORVEX|ZRVBASE|GetChipOffset|GetChipOffset 130.000000"},
        {"traffic", [](ZRVBASE& c) { return c.GetChipUSBTraffic(nullptr); }, 30.0,
         "ZORVEX|ZRVBASE|GetChipUSBTraffic|GetChipUSBTraffic 30"},
        {"bits", [](ZRVBASE& c) { return c.GetChipBitsMode(nullptr); }, 16.0,
         "ZORVEX|ZRVBASE|GetChipBitsMode|GetChipBitsMode 16"},
        {"exposure", [](ZRVBASE& c) { return c.GetChipExposeTime(nullptr); }, 0.0,
         "ZORVEX|ZRVBASE|GetChipExposeTime|GetChipExposeTime 0.000000"},
        {"gain", [](ZRVBASE& c) { return c.GetChipGain(nullptr); }, 0.0, "ZORVEX|ZRVBASE|GetChipGain|GetChipGain 0.000000"},
        {"speed", [](ZRVBASE& c) { return c.GetChipSpeed(nullptr); }, 0.0, "ZORVEX|ZRVBASE|GetChipSpeed|GetChipSpeed 0"},
        {"target", [](ZRVBASE& c) { return c.GetChipCoolTargetTemp(nullptr); }, -100.0, nullptr},
        {"channels", [](ZRVBASE& c) { return c.GetChipChannels(nullptr); }, 1.0, nullptr},
        {"temperature", [](ZRVBASE& c) { return c.GetChipCoolTemp(nullptr); }, 0.0, nullptr},
        {"pwm", [](ZRVBASE& c) { return c.GetChipCoolPWM(nullptr); }, 0.0, nullptr},
        {"wb red", [](ZRVBASE& c) { return c.GetChipWBRed(nullptr); }, 0.0, nullptr},
        {"wb blue", [](ZRVBASE& c) { return c.GetChipWBBlue(nullptr); }, 0.0, nullptr},
        {"wb green", [](ZRVBASE& c) { return c.GetChipWBGreen(nullptr); }, 0.0, nullptr},
        {"ddr", [](ZRVBASE& c) { return double(c.GetDDR(nullptr)); }, 0.0, "ZORVEX|ZRVBASE|GetDDR|GetDDR 0"},
        {"gamma", [](ZRVBASE& c) { return c.GetGamma(); }, 1.0, "ZORVEX|ZRVBASE|GetGamma|GetGamma 1.000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        EXPECT_EQ(row.get(*cam), row.expected);
        EXPECT_EQ(log.lines(), row.line ? std::vector<std::string>{row.line} : std::vector<std::string>{});
    }
    // The DDR level getter logs the DDR switch but answers 0.0.
    cam->camddr = 1;
    log.clear();
    EXPECT_EQ(cam->GetDDRBufferValue(nullptr), 0.0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|GetDDRBufferValue|GetDDRBufferValue 1"));
}

TEST_F(Defaults, ZeroOperationsTouchNothing) {
    uint32_t w = 11, h = 12, bpp = 13, ch = 14;
    uint8_t data[4] = {9, 9, 9, 9};
    EXPECT_EQ(cam->GetLiveFrame(nullptr, &w, &h, &bpp, &ch, data), 0u);
    EXPECT_EQ(cam->GetSingleFrame(nullptr, &w, &h, &bpp, &ch, data), 0u);
    EXPECT_EQ(std::vector<uint32_t>({w, h, bpp, ch}), std::vector<uint32_t>({11, 12, 13, 14}));
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), std::vector<uint8_t>(4, 9));
    EXPECT_EQ(cam->GetCFWSlotsNum(nullptr), 0u);
    EXPECT_EQ(cam->IsImageAllZero(2, 2, data), 0u);
    EXPECT_EQ(cam->ReservedOperation(), 0u);
    EXPECT_EQ(cam->GetApproxDDRTarget(nullptr), 0u);
    EXPECT_EQ(cam->SetReservedFlag(nullptr, 5), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Defaults, FailingOperationsStillLeaveDefinedState) {
    double humidity = 55, pressure = 1013;
    EXPECT_EQ(cam->GetChipHumidity(nullptr, &humidity), ZORVEX_ERROR);
    EXPECT_EQ(cam->GetChipPressure(nullptr, &pressure), ZORVEX_ERROR);
    EXPECT_EQ(humidity, 0.0);
    EXPECT_EQ(pressure, 0.0);
    EXPECT_EQ(cam->GetChipHumidity(nullptr, nullptr), ZORVEX_ERROR);

    cam->targetTEMP = -15.0;
    EXPECT_EQ(cam->SetChipCoolPWM(nullptr, 128), ZORVEX_ERROR);
    EXPECT_EQ(cam->targetTEMP.load(), -100.0) << "manual drive mode although it failed";

    uint8_t version[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(cam->GetFPGAVersion(nullptr, 0, version), ZORVEX_ERROR);
    EXPECT_EQ(std::vector<uint8_t>(version, version + 6), (std::vector<uint8_t>{0, 0, 0, 0, 5, 6}));
}

TEST_F(Defaults, ConstructorDefaults) {
    const ZRVBASE& c = *cam;
    // The transport part.
    EXPECT_EQ(c.bulkinep, 0x82);
    EXPECT_EQ(c.intinep, 0x81u);
    EXPECT_EQ(c.intinlen, 4u);
    EXPECT_EQ(c.bulkoutep, 0x01);
    EXPECT_EQ(c.usbtype, 1);
    EXPECT_EQ(c.singleframetimeout.load(), 0u);
    // Fields other parts rely on.
    EXPECT_EQ(c.IsColor, 1);
    EXPECT_EQ(c.camxbin * 10 + c.camybin, 11u);
    EXPECT_EQ(c.cambits, 16u);
    EXPECT_EQ(c.camchannels, 1u);
    EXPECT_EQ(c.remainingexpms.load(), -1.0);
    EXPECT_EQ(c.chipoutputbits, 8u);
    EXPECT_EQ(c.tempreadphase, 1);
    EXPECT_EQ(c.pidupdatephase, 1);
    EXPECT_EQ(c.cfworder, '0');
    EXPECT_EQ(c.cfwlastorder, '0');
    EXPECT_EQ(c.flagquit.load(), 0) << "a model that never streamed must set 1 itself";
    EXPECT_EQ(c.brightness, 0.0);
    EXPECT_EQ(c.contrast, 0.0);
    EXPECT_EQ(c.resolutionmode, 0);
    EXPECT_EQ(c.rawarray, nullptr);
    EXPECT_EQ(c.roiarray, nullptr);
}

}  // namespace
