// ZRVG3K94BASE's exposures: live frames stream through the shared live
// path; a single shot is exposed into the camera's DDR memory and read out
// of it on the record's single-transfer slot.
#include <cstring>
#include <mutex>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K94BASE.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"

namespace {

constexpr uint16_t FPGA_OUTPUT_ENABLE = 142;
constexpr uint32_t K94_LIVE_REG4344 = 0xFFFFFFFFu;
constexpr DWORD K94_ARM_PAUSE_MS = 50;
constexpr int32_t K94_DDR_KP1 = 0, K94_DDR_KP2 = 1;
constexpr uint8_t K94_EXPOSING = 1;

bool k94ReaderRuns(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    return index != NO_RECORD && cydev[index].Live.load() == 1;
}

}  // namespace

void ZRVG3K94BASE::StopReaderForSingle(void* handle) {
    if (!k94ReaderRuns(handle)) return;
    ZLOG("ZORVEX|ZRVG3K94BASE|StopReaderForSingle|stream reader stopped before a DDR read");
    StopAsyQCamLive(handle);
    isasylive = 0;
}

// The frame queue is emptied from the consumer's side: the reader may be
// putting a frame meanwhile.
uint32_t ZRVG3K94BASE::BeginLiveExposure(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    EnterStreamMode(handle, 1, "ZRVG3K94BASE");
    flagquit = 0;
    reg41to44 = K94_LIVE_REG4344;
    singleframemode = 0;
    skipframes = 0;
    ZLOG("ZORVEX|ZRVG3K94BASE|BeginLiveExposure| BeginLiveExposure");
    UpdateParameters(handle);
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    WriteTarvosFPGA(handle, FPGA_OUTPUT_ENABLE, 1);
    EmptyAsyQCamQueue(handle);
    StartFPGARun(handle);
    return 0;
}

// The reader keeps running.
uint32_t ZRVG3K94BASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3K94BASE|StopLiveExposure|StopLiveExposure");
    flagquit = 1;
    EmptyAsyQCamQueue(handle);
    return 0;
}

// The output stays disabled while the FPGA is armed for the shot; each
// UpdateParameters between the run stops sends what the arming changed.
uint32_t ZRVG3K94BASE::BeginSingleExposure(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZLOG("ZORVEX|ZRVG3K94BASE|BeginSingleExposure| BeginSingleExposure");
    StopReaderForSingle(handle);
    EnterStreamMode(handle, 0, "ZRVG3K94BASE");
    isexposureupdate = 1;
    skipframes = 0;
    singleframemode = 1;
    reg41to44 = K94_LIVE_REG4344;
    flagquit = 0;
    WriteTarvosFPGA(handle, FPGA_OUTPUT_ENABLE, 0);
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    UpdateParameters(handle);
    StartFPGARun(handle);
    Sleep(K94_ARM_PAUSE_MS);
    StopFPGARun(handle);
    UpdateParameters(handle);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    Sleep(K94_ARM_PAUSE_MS);
    StopFPGARun(handle);
    UpdateParameters(handle);
    PulseFPGAReg1(handle);
    const uint16_t black = static_cast<uint16_t>(usb3shared::Truncate(camoffset));
    WriteSensor(handle, REG_BLACK_A, black);
    WriteSensor(handle, REG_BLACK_B, black);
    WriteTarvosFPGA(handle, FPGA_OUTPUT_ENABLE, 1);
    StartFPGARun(handle);
    exposurestate = K94_EXPOSING;
    return ZORVEX_READ_DIRECTLY;
}

uint32_t ZRVG3K94BASE::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                      uint8_t* data) {
    if (uint64_t(roixstart) + roixsize > chipoutputsizex || uint64_t(roiystart) + roiysize > chipoutputsizey) {
        ZLOG("ZORVEX|ZRVG3K94BASE|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + "
             "roiysize) > chipoutputsizey) %d %d %d %d %d %d",
             roixstart, roiystart, roixsize, roiysize, chipoutputsizex, chipoutputsizey);
        return ZORVEX_ERROR;
    }
    camchannels = debayeronoff != 0 ? 3 : 1;
    const uint32_t w = camxbin != 0 ? roixsize / camxbin : roixsize;
    const uint32_t h = camybin != 0 ? roiysize / camybin : roiysize;
    if (pW != nullptr) *pW = w;
    if (pH != nullptr) *pH = h;
    if (pBpp != nullptr) *pBpp = cambits;
    if (pChannels != nullptr) *pChannels = camchannels;
    ZLOG("ZORVEX|ZRVG3K94BASE|GetSingleFrame|  GetSingleFrame: roixsize/camxbin %d %d\n", roixsize, camxbin);
    ZLOG("ZORVEX|ZRVG3K94BASE|GetSingleFrame|  GetSingleFrame: roiysize/camybin %d %d\n", roiysize, camybin);
    ZLOG("ZORVEX|ZRVG3K94BASE|GetSingleFrame|  GetSingleFrame: cambits          %d\n", cambits);
    ZLOG("ZORVEX|ZRVG3K94BASE|GetSingleFrame|  GetSingleFrame: channels         %d\n", camchannels);
    const bool changed = isexposureupdate == 1 || isgainupdate == 1 || iswbupdate == 1 || isoffsetupdate == 1 ||
                         isbitsupdate == 1 || isspeedupdate == 1 || isresolutionupdate == 1 ||
                         isusbtrafficupdate == 1;
    badframenum = changed ? skipframes.load() : 0;
    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    const uint64_t n = uint64_t(chipoutputsizex) * chipoutputsizey * depth / 8;
    if (data == nullptr || !BuffersHold(n)) return ZORVEX_ERROR;
    std::memset(rawarray, 0, n);
    StopReaderForSingle(handle);
    isreadingframe = 1;
    const uint32_t read = ReadImageInDDR_Tarvos(handle, chipoutputsizex, chipoutputsizey, depth, DDR_FRAMES,
                                                K94_DDR_KP1, K94_DDR_KP2, DDR_UNIT, 0, rawarray, 0);
    isreadingframe = 0;
    ZLOG("ZORVEX|ZRVG3K94BASE|GetSingleFrame|GetSingleFrame ReadAsyQCamLiveFrame success");
    // A DDR that never filled by the deadline delivers no picture.
    if (read != 0) return ZORVEX_ERROR;
    DeliverPixels(Path::Single, handle, data);
    return 0;
}

uint32_t ZRVG3K94BASE::Cancel(void* handle, const char* line) {
    ZLOG("%s", line);
    return ZRVG3COOLBASE::CancelExposing(handle);
}

uint32_t ZRVG3K94BASE::CancelExposing(void* handle) {
    return Cancel(handle, "ZORVEX|ZRVG3K94BASE|CancelExposing| CancelExposing");
}

uint32_t ZRVG3K94BASE::CancelExposingAndReadout(void* handle) {
    return Cancel(handle, "ZORVEX|ZRVG3K94BASE|CancelExposingAndReadout| CancelExposingAndReadout");
}

// A reader left running from live mode is stopped whatever the mode now.
uint32_t ZRVG3K94BASE::DisConnectCamera(void* handle) {
    if (flagquit == 0) {
        flagquit = 1;
        WaitForExposureThread(handle, "ZRVG3K94BASE|DisConnectCamera");
    }
    if (k94ReaderRuns(handle) || (streammode == 1 && isasylive == 1)) {
        StopAsyQCamLive(handle);
    } else if (UsbStreamReader* reader = usb3shared::CyusbReader(handle)) {
        QUsbAbortWait(reader);
    }
    closeCamera();
    isasylive = 0;
    ZLOG("ZORVEX|ZRVG3K94BASE|DisConnectCamera|DisConnectCamera");
    return 0;
}
