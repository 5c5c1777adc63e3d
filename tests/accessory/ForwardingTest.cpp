// The accessory exports that forward to one camera operation: their results
// for a missing, lost, closed and open camera, and what reached the camera.
#include <functional>
#include <string>
#include <vector>

#include "tests/accessory/AccessoryFixture.h"

namespace {

using namespace accessorytest;

enum class Result { Standard, LowWord };

struct Row {
    const char* name;
    std::function<uint64_t(zorvex_handle*)> call;
    std::vector<std::string> forwarded;
    Result result = Result::Standard;
};

class Forwarding : public AccessoryFixture {
protected:
    std::vector<Row> rows() {
        return {
            {"ControlZORVEXTemp", [](zorvex_handle* h) { return ControlZORVEXTemp(h, -10.5); }, {"AutoTempControl -10.5"}},
            {"ControlZORVEXGuide", [](zorvex_handle* h) { return ControlZORVEXGuide(h, 2, 500); },
             {"Send2GuiderPort 2 500"}},
            {"GetZORVEXCFWStatus", [&](zorvex_handle* h) { return GetZORVEXCFWStatus(h, text); }, {"GetCFWStatus"}},
            {"IsZORVEXCFWPlugged", [](zorvex_handle* h) { return IsZORVEXCFWPlugged(h); }, {"IsCFWPlugged"}},
            {"SendOrder2ZORVEXCFW", [&](zorvex_handle* h) { return SendOrder2ZORVEXCFW(h, order, 1); },
             {"SendOrder2CFW 5 1"}},
            {"GetZORVEXCameraStatus", [&](zorvex_handle* h) { return GetZORVEXCameraStatus(h, status); },
             {"GetCameraStatus"}},
            {"GetZORVEXShutterStatus", [](zorvex_handle* h) { return GetZORVEXShutterStatus(h); },
             {"GetShutterStatus"}},
            {"ControlZORVEXShutter", [](zorvex_handle* h) { return ControlZORVEXShutter(h, 1); }, {"ControlShutter 1"}},
            {"GetZORVEXHumidity", [&](zorvex_handle* h) { return GetZORVEXHumidity(h, &number); },
             {"GetChipHumidity"}},
            {"GetZORVEXPressure", [&](zorvex_handle* h) { return GetZORVEXPressure(h, &number); },
             {"GetChipPressure"}},
            {"SetZORVEXFocusSetting", [](zorvex_handle* h) { return SetZORVEXFocusSetting(h, 100, 200); },
             {"SetFocusSetting 100 200"}},
            {"SetZORVEXInterCamSerialParam", [](zorvex_handle* h) { return SetZORVEXInterCamSerialParam(h, 9600); },
             {"SetInterCamSerialParam 9600"}},
            {"ZORVEXInterCamSerialTX", [&](zorvex_handle* h) { return ZORVEXInterCamSerialTX(h, serial, 2); },
             {"InterCamSerialTX AT 2"}},
            {"ZORVEXInterCamSerialRX", [&](zorvex_handle* h) { return ZORVEXInterCamSerialRX(h, text); },
             {"InterCamSerialRX"}},
            {"ZORVEXInterCamOledOnOff", [](zorvex_handle* h) { return ZORVEXInterCamOledOnOff(h, 1); },
             {"InterCamOledOnOff 1"}},
            {"SetZORVEXInterCamOledBrightness",
             [](zorvex_handle* h) { return SetZORVEXInterCamOledBrightness(h, 200); },
             {"SetInterCamOledBrightness 200"}},
            {"SendFourLine2ZORVEXInterCamOled",
             [&](zorvex_handle* h) { return SendFourLine2ZORVEXInterCamOled(h, line1, line2, line3, line4); },
             {"SendFourLine2InterCamOled one two three four"}},
            {"SendTwoLine2ZORVEXInterCamOled",
             [&](zorvex_handle* h) { return SendTwoLine2ZORVEXInterCamOled(h, line1, line2); },
             {"SendTwoLine2InterCamOled one two"}},
            {"SendOneLine2ZORVEXInterCamOled",
             [&](zorvex_handle* h) { return SendOneLine2ZORVEXInterCamOled(h, line3); },
             {"SendOneLine2InterCamOled three"}},
            {"ZORVEXI2C_Write", [&](zorvex_handle* h) { return ZORVEXI2C_Write(h, 0x50, 1, 2, bytes, 1); },
             {"I2C_Write 80 1 2 7 1"}},
            {"ZORVEXI2C_Read", [&](zorvex_handle* h) { return ZORVEXI2C_Read(h, 0x50, 3, 4, bytes, 1); },
             {"I2C_Read 80 3 4 1"}, Result::LowWord},
            {"SetZORVEXTrigerFunction", [](zorvex_handle* h) { return SetZORVEXTrigerFunction(h, 1); },
             {"SetTrigerFunction 1"}, Result::LowWord},
            {"SetZORVEXFineTone", [](zorvex_handle* h) { return SetZORVEXFineTone(h, 1, 2, 3, 4); },
             {"SetFineTone 1 2 3 4"}, Result::LowWord},
            {"GetZORVEXNumberOfReadModes", [&](zorvex_handle* h) { return GetZORVEXNumberOfReadModes(h, &count); },
             {"GetZORVEXNumberOfReadModes"}, Result::LowWord},
            {"GetZORVEXReadModeResolution",
             [&](zorvex_handle* h) { return GetZORVEXReadModeResolution(h, 1, &count, &count); },
             {"GetZORVEXReadModeResolution 1"}, Result::LowWord},
            {"GetZORVEXReadModeName", [&](zorvex_handle* h) { return GetZORVEXReadModeName(h, 2, text); },
             {"GetZORVEXReadModeName 2"}, Result::LowWord},
            // The mode in force is looked at first: set again, it is no change.
            {"SetZORVEXReadMode", [](zorvex_handle* h) { return SetZORVEXReadMode(h, 1); },
             {"GetZORVEXReadMode", "SetZORVEXReadMode 1"},
             Result::LowWord},
            {"GetZORVEXReadMode", [&](zorvex_handle* h) { return GetZORVEXReadMode(h, &count); },
             {"GetZORVEXReadMode"}, Result::LowWord},
            {"SetZORVEXBurstModeStartEnd", [](zorvex_handle* h) { return SetZORVEXBurstModeStartEnd(h, 10, 20); },
             {"BurstModeStart 10", "BurstModeEnd 20"}},
            {"EnableZORVEXBurstCountFun", [](zorvex_handle* h) { return EnableZORVEXBurstCountFun(h, 1); },
             {"EnableBurstCountFun 1"}},
            {"EnableZORVEXBurstMode", [](zorvex_handle* h) { return EnableZORVEXBurstMode(h, 0); },
             {"EnableBurstMode 0"}},
            {"ResetZORVEXFrameCounter", [](zorvex_handle* h) { return ResetZORVEXFrameCounter(h); },
             {"ResetFrameCounter"}},
            {"SetZORVEXBurstIDLE", [](zorvex_handle* h) { return SetZORVEXBurstIDLE(h); }, {"SetBurstIDLE"}},
            {"ReleaseZORVEXBurstIDLE", [](zorvex_handle* h) { return ReleaseZORVEXBurstIDLE(h); },
             {"ReleaseBurstIDLE"}},
            {"SetZORVEXBurstModePatchNumber", [](zorvex_handle* h) { return SetZORVEXBurstModePatchNumber(h, 5); },
             {"SetBurstModePatchNumber 5"}},
            {"SetZORVEXEnableLiveModeAntiRBI", [](zorvex_handle* h) { return SetZORVEXEnableLiveModeAntiRBI(h, 1); },
             {"SetEnableLiveModeAntiRBI 1"}},
            {"SetZORVEXWriteFPGA", [](zorvex_handle* h) { return SetZORVEXWriteFPGA(h, 1, 0x20, 0x7F); },
             {"SetWriteFPGA 1 32 127"}},
            {"SetZORVEXWriteCMOS", [](zorvex_handle* h) { return SetZORVEXWriteCMOS(h, 0, 0x3012, 0x0100); },
             {"SetWriteCMOS 0 12306 256"}},
            {"SetZORVEXAdvancedCommand",
             [](zorvex_handle* h) { return SetZORVEXAdvancedCommand(h, 7, uint64_t(1) << 40, 2, 3); },
             {"SetZORVEXAdvancedCommand 7 1099511627776 2 3"}},
            {"EnableZORVEXImageOSD", [](zorvex_handle* h) { return EnableZORVEXImageOSD(h, 1); },
             {"EnableImageOSD 1"}},
        };
    }

    char text[64] = {};
    char order[2] = "5";
    char serial[3] = "AT";
    char line1[4] = "one", line2[4] = "two", line3[6] = "three", line4[5] = "four";
    uint8_t bytes[4] = {7, 0, 0, 0};
    uint8_t status[64] = {};  // the status block
    double number = 0;
    uint32_t count = 0;
};

// A missing camera answers 0; a lost or closed one ZORVEX_ERROR, or 0 in
// the 16-bit group; an open one the camera's answer, whole or its low 16
// bits. Only the open camera is called.
TEST_F(Forwarding, ResultsByCameraState) {
    int other = 0;
    const struct {
        const char* name;
        zorvex_handle* handle;
        int32_t status;
        uint8_t isopen;
        uint64_t standard, lowWord;
    } states[] = {
        {"null handle", nullptr, CAMERA_ONLINE, 1, 0, 0},
        {"unknown handle", reinterpret_cast<zorvex_handle*>(&other), CAMERA_ONLINE, 1, 0, 0},
        {"lost", handle(), CAMERA_LOSE, 1, ZORVEX_ERROR, 0},
        {"closed", handle(), CAMERA_ONLINE, 0, ZORVEX_ERROR, 0},
        {"open", handle(), CAMERA_ONLINE, 1, 0x0001ABCD, 0xABCD},
    };
    for (const auto& state : states) {
        for (const Row& row : rows()) {
            SCOPED_TRACE(std::string(state.name) + " " + row.name);
            record().status = state.status;
            record().isopen = state.isopen;
            qcam->calls.clear();
            EXPECT_EQ(row.call(state.handle), row.result == Result::Standard ? state.standard : state.lowWord);
            const bool open = state.standard == 0x0001ABCD;
            EXPECT_EQ(qcam->calls, open ? row.forwarded : std::vector<std::string>{});
        }
    }
    EXPECT_TRUE(camera->outRequests().empty());
}

// The 16-bit group turns the camera's failure into 65535, not 0xFFFFFFFF.
TEST_F(Forwarding, LowWordOfAFailure) {
    qcam->answer = ZORVEX_ERROR;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(handle()), row.result == Result::Standard ? uint64_t{ZORVEX_ERROR} : 0xFFFFu);
    }
}

TEST_F(Forwarding, OutputsComeFromTheCamera) {
    EXPECT_EQ(GetZORVEXCFWStatus(handle(), text), qcam->answer);
    EXPECT_EQ(text[0], '3');
    GetZORVEXCameraStatus(handle(), status);
    EXPECT_EQ(status[0], 9);
    double humidity = 0, pressure = 0;
    GetZORVEXHumidity(handle(), &humidity);
    GetZORVEXPressure(handle(), &pressure);
    EXPECT_EQ(humidity, 45.5);
    EXPECT_EQ(pressure, 1013.25);
    uint32_t width = 0, height = 0, modes = 0, mode = 0;
    GetZORVEXNumberOfReadModes(handle(), &modes);
    GetZORVEXReadModeResolution(handle(), 1, &width, &height);
    GetZORVEXReadMode(handle(), &mode);
    EXPECT_EQ(std::make_tuple(modes, width, height, mode), std::make_tuple(3u, 640u, 480u, 2u));
    ZORVEXI2C_Read(handle(), 0x50, 0, 0, bytes, 1);
    EXPECT_EQ(bytes[0], 0x5A);
}

TEST_F(Forwarding, ReadingProgressIsZeroUnlessOpen) {
    int other = 0;
    EXPECT_EQ(GetZORVEXReadingProgress(nullptr), 0.0);
    EXPECT_EQ(GetZORVEXReadingProgress(reinterpret_cast<zorvex_handle*>(&other)), 0.0);
    record().status = CAMERA_LOSE;
    EXPECT_EQ(GetZORVEXReadingProgress(handle()), 0.0);
    record().status = CAMERA_ONLINE;
    record().isopen = 0;
    EXPECT_EQ(GetZORVEXReadingProgress(handle()), 0.0);
    EXPECT_TRUE(qcam->calls.empty());
    record().isopen = 1;
    EXPECT_EQ(GetZORVEXReadingProgress(handle()), 37.5);
    EXPECT_EQ(qcam->calls, std::vector<std::string>{"GetReadingProgress"});
}

}  // namespace
