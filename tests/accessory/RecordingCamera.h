// A camera class whose accessory operations only record their calls
// ("Name arg arg ...", with the handle they were given checked) and answer
// one scripted value, so a test sees exactly what an export forwarded.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/ZRVBASE.h"

namespace accessorytest {

class RecordingCamera : public ZRVBASE {
public:
    void* expectedHandle = nullptr;
    uint32_t answer = 0x0001ABCD;  // what every recorded operation returns
    std::vector<std::string> calls;

    uint32_t AutoTempControl(void* h, double target) override { return record(h, "AutoTempControl", target); }
    uint32_t Send2GuiderPort(void* h, uint32_t direction, uint16_t ms) override {
        return record(h, "Send2GuiderPort", direction, ms);
    }
    uint32_t GetCFWStatus(void* h, char* status) override {
        if (status != nullptr) *status = '3';
        return record(h, "GetCFWStatus");
    }
    uint32_t IsCFWPlugged(void* h) override { return record(h, "IsCFWPlugged"); }
    uint32_t SendOrder2CFW(void* h, char* order, uint32_t length) override {
        return record(h, "SendOrder2CFW", std::string(order, length), length);
    }
    uint32_t GetCameraStatus(void* h, uint8_t* status) override {
        if (status != nullptr) *status = 9;
        return record(h, "GetCameraStatus");
    }
    uint32_t GetShutterStatus(void* h) override { return record(h, "GetShutterStatus"); }
    uint32_t ControlShutter(void* h, uint8_t state) override { return record(h, "ControlShutter", state); }
    uint32_t GetChipHumidity(void* h, double* humidity) override {
        if (humidity != nullptr) *humidity = 45.5;
        return record(h, "GetChipHumidity");
    }
    uint32_t GetChipPressure(void* h, double* pressure) override {
        if (pressure != nullptr) *pressure = 1013.25;
        return record(h, "GetChipPressure");
    }
    uint32_t SetFocusSetting(void* h, uint32_t x, uint32_t y) override { return record(h, "SetFocusSetting", x, y); }
    double GetReadingProgress(void* h) override {
        record(h, "GetReadingProgress");
        return 37.5;
    }
    uint32_t SetTrigerFunction(void* h, uint8_t on) override { return record(h, "SetTrigerFunction", on); }
    uint32_t SetFineTone(void* h, uint8_t a, uint8_t b, uint8_t c, uint8_t d) override {
        return record(h, "SetFineTone", a, b, c, d);
    }
    uint32_t SetInterCamSerialParam(void* h, uint32_t option) override {
        return record(h, "SetInterCamSerialParam", option);
    }
    uint32_t InterCamSerialTX(void* h, char* buffer, uint32_t length) override {
        return record(h, "InterCamSerialTX", std::string(buffer, length), length);
    }
    uint32_t InterCamSerialRX(void* h, char* buffer) override {
        if (buffer != nullptr) buffer[0] = 'r';
        return record(h, "InterCamSerialRX");
    }
    uint32_t InterCamOledOnOff(void* h, uint8_t on) override { return record(h, "InterCamOledOnOff", on); }
    uint32_t SetInterCamOledBrightness(void* h, uint8_t b) override {
        return record(h, "SetInterCamOledBrightness", b);
    }
    uint32_t SendFourLine2InterCamOled(void* h, char* l1, char* l2, char* l3, char* l4) override {
        return record(h, "SendFourLine2InterCamOled", l1, l2, l3, l4);
    }
    uint32_t SendTwoLine2InterCamOled(void* h, char* l1, char* l2) override {
        return record(h, "SendTwoLine2InterCamOled", l1, l2);
    }
    uint32_t SendOneLine2InterCamOled(void* h, char* line) override {
        return record(h, "SendOneLine2InterCamOled", line);
    }
    uint32_t I2C_Write(void* h, uint8_t address, uint16_t value, uint16_t index, uint8_t* data,
                       uint16_t length) override {
        return record(h, "I2C_Write", address, value, index, data[0], length);
    }
    uint32_t I2C_Read(void* h, uint8_t address, uint16_t value, uint16_t index, uint8_t* data,
                      uint16_t length) override {
        data[0] = 0x5A;
        return record(h, "I2C_Read", address, value, index, length);
    }
    uint32_t GetZORVEXNumberOfReadModes(void* h, uint32_t* count) override {
        if (count != nullptr) *count = 3;
        return record(h, "GetZORVEXNumberOfReadModes");
    }
    uint32_t GetZORVEXReadModeResolution(void* h, uint32_t mode, uint32_t* width, uint32_t* height) override {
        if (width != nullptr) *width = 640;
        if (height != nullptr) *height = 480;
        return record(h, "GetZORVEXReadModeResolution", mode);
    }
    uint32_t GetZORVEXReadModeName(void* h, uint32_t mode, char* name) override {
        if (name != nullptr) std::snprintf(name, 16, "MODE %u", mode);
        return record(h, "GetZORVEXReadModeName", mode);
    }
    uint32_t SetZORVEXReadMode(void* h, uint32_t mode) override { return record(h, "SetZORVEXReadMode", mode); }
    uint32_t GetZORVEXReadMode(void* h, uint32_t* mode) override {
        if (mode != nullptr) *mode = 2;
        return record(h, "GetZORVEXReadMode");
    }
    uint32_t BurstModeStart(void* h, uint16_t start) override { return record(h, "BurstModeStart", start); }
    uint32_t BurstModeEnd(void* h, uint16_t end) override { return record(h, "BurstModeEnd", end); }
    uint32_t EnableBurstCountFun(void* h, uint8_t on) override { return record(h, "EnableBurstCountFun", on); }
    uint32_t EnableBurstMode(void* h, uint8_t on) override { return record(h, "EnableBurstMode", on); }
    uint32_t ResetFrameCounter(void* h) override { return record(h, "ResetFrameCounter"); }
    uint32_t SetBurstIDLE(void* h) override { return record(h, "SetBurstIDLE"); }
    uint32_t ReleaseBurstIDLE(void* h) override { return record(h, "ReleaseBurstIDLE"); }
    uint32_t SetBurstModePatchNumber(void* h, uint32_t v) override {
        return record(h, "SetBurstModePatchNumber", v);
    }
    uint32_t SetEnableLiveModeAntiRBI(void* h, uint32_t v) override {
        return record(h, "SetEnableLiveModeAntiRBI", v);
    }
    uint32_t SetWriteFPGA(void* h, uint8_t fpga, uint8_t reg, uint8_t value) override {
        return record(h, "SetWriteFPGA", fpga, reg, value);
    }
    uint32_t SetWriteCMOS(void* h, uint8_t sensor, uint16_t reg, uint16_t value) override {
        return record(h, "SetWriteCMOS", sensor, reg, value);
    }
    uint32_t SetZORVEXAdvancedCommand(void* h, uint32_t command, uint64_t a, uint64_t b, uint64_t c) override {
        return record(h, "SetZORVEXAdvancedCommand", command, a, b, c);
    }
    uint32_t EnableImageOSD(void* h, uint32_t on) override { return record(h, "EnableImageOSD", on); }

private:
    template <class T>
    static void show(std::ostringstream& line, const T& value) {
        if constexpr (std::is_same_v<T, uint8_t>) {
            line << ' ' << unsigned(value);
        } else {
            line << ' ' << value;
        }
    }

    template <class... Args>
    uint32_t record(void* h, const std::string& name, const Args&... args) {
        std::ostringstream line;
        line << name;
        (show(line, args), ...);
        if (h != expectedHandle) line << " (wrong handle)";
        calls.push_back(line.str());
        return answer;
    }
};

}  // namespace accessorytest
