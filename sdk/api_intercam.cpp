// The camera's own serial port and OLED display.
#include "sdk/AccessoryForward.h"
#include "zorvex.h"

extern "C" ZORVEX_API uint32_t SetZORVEXInterCamSerialParam(zorvex_handle* handle, uint32_t option) {
    return forwardCall(handle, &ZRVBASE::SetInterCamSerialParam, option);
}

extern "C" ZORVEX_API uint32_t ZORVEXInterCamSerialTX(zorvex_handle* handle, char* buffer, uint32_t length) {
    return forwardCall(handle, &ZRVBASE::InterCamSerialTX, buffer, length);
}

// The byte count received.
extern "C" ZORVEX_API uint32_t ZORVEXInterCamSerialRX(zorvex_handle* handle, char* buffer) {
    return forwardCall(handle, &ZRVBASE::InterCamSerialRX, buffer);
}

extern "C" ZORVEX_API uint32_t ZORVEXInterCamOledOnOff(zorvex_handle* handle, uint8_t on) {
    return forwardCall(handle, &ZRVBASE::InterCamOledOnOff, on);
}

extern "C" ZORVEX_API uint32_t SetZORVEXInterCamOledBrightness(zorvex_handle* handle, uint8_t brightness) {
    return forwardCall(handle, &ZRVBASE::SetInterCamOledBrightness, brightness);
}

extern "C" ZORVEX_API uint32_t SendFourLine2ZORVEXInterCamOled(zorvex_handle* handle, char* line1, char* line2,
                                                               char* line3, char* line4) {
    return forwardOutputs("SendFourLine2ZORVEXInterCamOled", handle, &ZRVBASE::SendFourLine2InterCamOled, line1, line2, line3, line4);
}

extern "C" ZORVEX_API uint32_t SendTwoLine2ZORVEXInterCamOled(zorvex_handle* handle, char* line1, char* line2) {
    return forwardOutputs("SendTwoLine2ZORVEXInterCamOled", handle, &ZRVBASE::SendTwoLine2InterCamOled, line1, line2);
}

extern "C" ZORVEX_API uint32_t SendOneLine2ZORVEXInterCamOled(zorvex_handle* handle, char* line) {
    return forwardOutputs("SendOneLine2ZORVEXInterCamOled", handle, &ZRVBASE::SendOneLine2InterCamOled, line);
}
