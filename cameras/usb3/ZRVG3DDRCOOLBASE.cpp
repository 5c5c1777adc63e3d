#include "cameras/usb3/ZRVG3DDRCOOLBASE.h"

#include "cameras/usb3/FpgaRegisters.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint16_t REG_43 = 43;
constexpr uint16_t REG_44 = 44;
constexpr DWORD SINGLE_PULSE_PAUSE_MS = 10;
constexpr uint32_t FRAME_SIZE_SHIFT = 11;  // 4 bytes a pixel, in units of 2 KiB
constexpr uint16_t REG_37 = 37;
constexpr uint16_t REG_38 = 38;
constexpr uint32_t LIVE_REGS_41_44 = 8000;
constexpr DWORD LIVE_PULSE_MS = 10;

}  // namespace

ZRVG3DDRCOOLBASE::ZRVG3DDRCOOLBASE() {
    skipframes = 1;
    isautotemp = 0;
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|ZRVG3DDRCOOLBASE|ZRVG3DDRCOOLBASE");
    bulkinep = 0x81;
    intinlen = 64;
}

void ZRVG3DDRCOOLBASE::WriteFrameSize(void* handle) {
    SetFPGARegs31To33(handle, (ccdimagew * ccdimageh * 4) >> FRAME_SIZE_SHIFT);
}

// The frame queue is emptied from the consumer's side: the stream's I/O
// thread may be putting a frame meanwhile.
void ZRVG3DDRCOOLBASE::RunSequence(void* handle, Start start) {
    StopFPGARun(handle);
    WriteFPGAReg(handle, REG_PULSE, 1);
    if (start == Start::Single) Sleep(SINGLE_PULSE_PAUSE_MS);
    WriteFPGAReg(handle, REG_PULSE, 0);
    if (start == Start::Single) {
        const uint32_t index = ZORVEX_handle2index(handle);
        if (index != NO_RECORD) cydev[index].RawDataLen = 0;
    }
    EmptyAsyQCamQueue(handle);
    if (start == Start::Single) skipframes = 1;
    WriteFPGAReg(handle, REG_43, static_cast<uint8_t>(fpgareg4344 >> 8));
    WriteFPGAReg(handle, REG_44, static_cast<uint8_t>(fpgareg4344));
    SetFPGARegs37And38(handle, FRAME_COUNT);
    SetFPGALiveMode(handle);
    SetFPGAReg40(handle, FRAME_COUNT);
    SetFPGAVMAX(handle, vmax);
    SetFPGAHMAX(handle, hmax);
    StartFPGARun(handle);
}

void ZRVG3DDRCOOLBASE::WriteLiveFrameTiming(void* handle, bool all41To44) {
    WriteFPGAReg(handle, REG_RUN, 0);
    if (!Retiming()) {
        WriteFPGAReg(handle, REG_PULSE, 1);
        Sleep(LIVE_PULSE_MS);
        WriteFPGAReg(handle, REG_PULSE, 0);
    }
    if (all41To44) {
        SetFPGARegs41To44(handle, LIVE_REGS_41_44);
    } else {
        skipframes = 1;
        WriteFPGAReg(handle, REG_43, static_cast<uint8_t>(LIVE_REGS_41_44 >> 8));
        WriteFPGAReg(handle, REG_44, static_cast<uint8_t>(LIVE_REGS_41_44));
    }
    WriteFPGAReg(handle, REG_37, 0);
    WriteFPGAReg(handle, REG_38, vmax <= SHORT_FRAME_LINES ? 3 : 2);
    WriteFPGAReg(handle, REG_MODE, 0);
    WriteFPGAReg(handle, REG_40, 2);
    SetFPGAVMAX(handle, vmax);
    SetFPGAHMAX(handle, hmax);
    WriteFPGAReg(handle, REG_RUN, 1);
}

uint32_t ZRVG3DDRCOOLBASE::BeginLiveExposure(void* handle) {
    SwitchStreamMode(handle, 1, "ZRVG3DDRCOOLBASE");
    flagquit = 0;
    WriteFrameSize(handle);
    skipframes = 0;
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|BeginLiveExposure| BeginLiveExposure");
    ReSetParams2cam(handle);
    StartStream(handle);
    isasylive = 1;
    RunSequence(handle, Start::Live);
    return 0;
}

uint32_t ZRVG3DDRCOOLBASE::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|BeginSingleExposure|BeginSingleExposure");
    SwitchStreamMode(handle, 0, "ZRVG3DDRCOOLBASE");
    isexposureupdate = 1;
    uint32_t result = 0;
    if (flagquit != 0) {
        ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|BeginSingleExposure|ZORVEX_READ_INIT");
        WriteFrameSize(handle);
        flagquit = 0;
        isasylive = 1;
        ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|BeginSingleExposure|BeginSingleExposure and start thread");
        result = ZORVEX_READ_DIRECTLY;
    } else {
        ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY");
    }
    // The run sequence drops what the camera has not sent and begins a new
    // frame: with no reader running meanwhile, what the reader took before
    // goes and the new frame is read from its first byte.
    StopRunningReader(handle);
    RunSequence(handle, Start::Single);
    RestartReader(handle, true);
    return result;
}

uint32_t ZRVG3DDRCOOLBASE::StopLiveExposure(void*) {
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|StopLiveExposure|StopLiveExposure");
    flagquit = 1;
    ClearLastGeometry();
    return 0;
}

uint32_t ZRVG3DDRCOOLBASE::CancelExposing(void*) {
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|CancelExposing|CancelExposingAndReadout");
    flagquit = 1;
    ClearLastGeometry();
    return 0;
}

uint32_t ZRVG3DDRCOOLBASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|CancelExposingAndReadout|CancelExposingAndReadout");
    StopAsyQCamLive(handle);
    ClearLastGeometry();
    isasylive = 0;
    flagquit = 1;
    return 0;
}

uint32_t ZRVG3DDRCOOLBASE::DisConnectCamera(void* handle) {
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|DisConnectCamera|ZRVG3DDRCOOLBASE DisConnectCamera");
    flagquit = 1;
    if (isasylive == 1) StopAsyQCamLive(handle);
    isasylive = 0;
    closeCamera();
    ClearLastGeometry();
    ZLOG("ZORVEX|ZRVG3DDRCOOLBASE|DisConnectCamera|DisConnectCamera");
    return 0;
}
