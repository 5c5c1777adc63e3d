// Starts, stops and frames of ZRVG3K80COOLBASE. Live frames come through the
// stream reader and the shared live path; a single frame is exposed into the
// camera's DDR memory (two records a shot) and read out of it here. The stop
// and the cancels leave the reader running; a DDR read first stops it, as
// the two would otherwise share the endpoint's data.
#include <cstring>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K80COOLBASE.h"
#include "core/Log.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint32_t RUN_FRAME_SIZE = 30000;  // registers 31..33
constexpr uint32_t WIDE_GAIN = 64;         // registers 18..21 at 16 bits
constexpr uint32_t SINGLE_REGS_41_44 = 0xFFFFFFFF;
constexpr uint32_t K80COOL_DDR_FRAMES = 2;
constexpr int32_t K80COOL_DDR_KP1 = 1;
constexpr int32_t K80COOL_DDR_KP2 = 1;

}  // namespace

uint32_t ZRVG3K80COOLBASE::BeginLiveExposure(void* handle) {
    SwitchStreamMode(handle, 1, "ZRVG3K80COOLBASE");
    flagquit = 0;
    SetFPGARegs31To33(handle, RUN_FRAME_SIZE);
    skipframes = 1;
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|BeginLiveExposure|ZRVG3K80COOLBASE BeginLiveExposure");
    ReSetParams2cam(handle);
    StartStream(handle);
    isasylive = 1;
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    SetFPGARegs41To44(handle, fpgareg4344);
    SetFPGARegs37And38(handle, FRAME_COUNT);
    // A single shot left the FPGA in single mode, which the exposure's live
    // timing puts back only in live stream mode.
    SetFPGALiveMode(handle);
    SetFPGAReg40(handle, FRAME_COUNT);
    SetFPGAVMAX(handle, vmax);
    SetFPGAHMAX(handle, hmax);
    // From the consumer's side: the reader may be putting a frame meanwhile.
    EmptyAsyQCamQueue(handle);
    StartFPGARun(handle);
    return 0;
}

uint32_t ZRVG3K80COOLBASE::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|BeginSingleExposure|BeginSingleExposure");
    // The mode setter presets a single-frame exposure of its own; the
    // exposure the program set is the one this shot takes.
    const double exposure = camtime;
    if (SwitchStreamMode(handle, 0, "ZRVG3K80COOLBASE")) SetChipExposeTime(handle, exposure);
    if (cambits == 16) {
        for (uint16_t reg = 18; reg <= 21; ++reg) WriteFPGAReg(handle, reg, WIDE_GAIN);
    }
    flagquit = 0;
    SetFPGARegs31To33(handle, RUN_FRAME_SIZE);
    StopFPGARun(handle);
    SetFPGASingleMode(handle);
    EnableFPGADDR(handle);
    ClearFPGAReg34(handle);
    PulseFPGAReg1(handle);
    skipframes = 0;
    SetFPGARegs41To44(handle, SINGLE_REGS_41_44);
    SetFPGARegs37And38(handle, FRAME_COUNT);
    SetFPGAReg40(handle, FRAME_COUNT);
    SetFPGAVMAX(handle, vmax);
    SetFPGAHMAX(handle, hmax);
    camampv = 1.0;
    SetFPGAAMPV(handle, 1);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    exposurestate = 1;
    return 0;
}

uint32_t ZRVG3K80COOLBASE::StopLiveExposure(void*) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|StopLiveExposure|StopLiveExposure");
    flagquit = 1;
    ClearLastGeometry();
    return 0;
}

void ZRVG3K80COOLBASE::Cancel(void* handle) {
    flagquit = 1;
    WaitForExposureThread(handle, "ZRVG3K80COOLBASE|CancelExposing");
    AbortReaderTransfer(handle);
    isasylive = 0;
    flagquit = 1;
    ClearLastGeometry();
}

uint32_t ZRVG3K80COOLBASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|CancelExposing|ZRVG3K80COOLBASE CancelExposing");
    Cancel(handle);
    return 0;
}

uint32_t ZRVG3K80COOLBASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|CancelExposingAndReadout|ZRVG3K80COOLBASE CancelExposingAndReadout");
    Cancel(handle);
    return 0;
}

uint32_t ZRVG3K80COOLBASE::DisConnectCamera(void* handle) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|DisConnectCamera|ZRVG3K80COOLBASE DisConnectCamera");
    flagquit = 1;
    StopStreamReader(handle);
    closeCamera();
    ClearLastGeometry();
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|DisConnectCamera|DisConnectCamera");
    return 0;
}

uint32_t ZRVG3K80COOLBASE::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp,
                                          uint32_t* pChannels, uint8_t* data) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|GetSingleFrame START");
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|INPUT VALUE w h bpp channels %d %d %d %d ", usb3shared::ValueOf(pW),
         usb3shared::ValueOf(pH), usb3shared::ValueOf(pBpp), usb3shared::ValueOf(pChannels));
    if (uint64_t(roixstart) + roixsize > chipoutputsizex || uint64_t(roiystart) + roiysize > chipoutputsizey) {
        ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + "
             "roiysize) > chipoutputsizey) %d %d %d %d %d %d",
             roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
        return ZORVEX_ERROR;
    }
    camchannels = debayeronoff != 0 ? 3 : 1;
    const bool binned = camxbin != 0 && camybin != 0;
    usb3shared::Put(pW, binned ? roixsize / camxbin : roixsize);
    usb3shared::Put(pH, binned ? roiysize / camybin : roiysize);
    usb3shared::Put(pBpp, cambits);
    usb3shared::Put(pChannels, camchannels);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame| roixsize/camxbin %d %d", roixsize, camxbin);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|GetSingleFrame  roiysize/camybin %d %d", roiysize, camybin);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|GetSingleFrame  cambits %d", cambits);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|GetSingleFrame  Channels %d", camchannels);
    badframenum = AnyChangeFlag() ? skipframes.load() : 0;
    if (data == nullptr || !BuffersHold(RawFrameBytes())) return ZORVEX_ERROR;
    if (ReadDDRFrame(handle) != 0) return ZORVEX_ERROR;
    DeliverSingle(data);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|  -------end of GetSingleFrame W,H,Bpp,Channels %d %d %d %d",
         usb3shared::ValueOf(pW), usb3shared::ValueOf(pH), usb3shared::ValueOf(pBpp), usb3shared::ValueOf(pChannels));
    return 0;
}

// A frame that never left the DDR arrives as zeros: the buffer is cleared
// first. Only the reader's deadline fails the read.
uint32_t ZRVG3K80COOLBASE::ReadDDRFrame(void* handle) {
    StopStreamReader(handle);
    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    std::memset(rawarray, 0, RawFrameBytes());
    const uint32_t result = ReadImageInDDR_Tarvos(handle, chipoutputsizex, chipoutputsizey, depth, K80COOL_DDR_FRAMES,
                                                  K80COOL_DDR_KP1, K80COOL_DDR_KP2, DDR_UNIT, 0, rawarray, 0);
    if (result != 0) return result;
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|GetSingleFrame ReadAsyQCamLiveFrame success");
    if (chipoutputbits == 12 || chipoutputbits == 14) SWIFT_MSBLSB(rawarray, chipoutputsizex, chipoutputsizey);
    if (chipoutputbits == 16) SWIFT_MSBLSB16BITS(rawarray, chipoutputsizex, chipoutputsizey);
    return 0;
}

void ZRVG3K80COOLBASE::DeliverSingle(uint8_t* data) {
    ZORVEXImageROI(rawarray, chipoutputsizex, chipoutputsizey, cambits, roiarray, roixstart, roiystart, roixsize,
                   roiysize);
    if (debayeronoff != 0) {
        ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|debayer");
        PixelDataDebayer(roiarray, roixsize, roiysize, cambits, data, static_cast<uint8_t>(bayerpattern));
        return;
    }
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|GetSingleFrame|no debayer");
    BinOrCopyRegion(data);
}
