// ZRVG3K44BASE: the DDR-level thread, its ends (stop, cancels, close) and
// the single frame read out of the camera's DDR memory.
#include <cstring>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K44BASE.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "platform/win32.h"

namespace {

constexpr DWORD K44_DDR_POLL_MS = 30;
constexpr double K44_THREAD_END_WAIT_MS = K44_DDR_POLL_MS + 1000;
constexpr uint32_t K44_DDR_FRAMES = 1;
constexpr int32_t K44_DDR_KP1 = 0, K44_DDR_KP2 = 1;
constexpr uint8_t K44_EXPOSURE_DONE = 5;

}  // namespace

double ZRVG3K44BASE::ExposureThreadWaitMs() const { return K44_THREAD_END_WAIT_MS; }

// The creator claims the record's running flag before the thread exists, so
// that two quick starts cannot start two threads; a failed start gives it back.
void ZRVG3K44BASE::ThreadCountExposureTimeStart(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    uint8_t idle = 0;
    if (!cydev[index].expThreadRunning.compare_exchange_strong(idle, 1)) return;
    // The previous thread cleared the flag as its last step.
    if (countThread_.Start(&ZRVG3K44BASE::ThreadCountExposureTime, this, handle, index)) {
        ZLOG("ZORVEX|ZRVG3K44BASE|ThreadCountExposureTimeStart|\n Thread created successfully...\n");
    } else {
        cydev[index].expThreadRunning = 0;
        ZLOG("ZORVEX|ZRVG3K44BASE|ThreadCountExposureTimeStart|\nCan't create thread");
    }
}

// A flagquit already set when the thread begins asks it to end at once.
void ZRVG3K44BASE::ThreadCountExposureTime(void* handle, uint32_t index) {
    ZLOG("ZORVEX|ZRVG3K44BASE|ThreadCountExposureTime|ThreadCancelExposingAndReadout");
    if (flagquit != 1) {
        do {
            Sleep(K44_DDR_POLL_MS);
            uint8_t b[3] = {};
            if (vendRXD_Ex(handle, REQ_DDR_LEVEL, 0, DDR_LEVEL_INDEX, b, sizeof b) == 0) {
                ddrbuffercap = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
            } else {
                ZLOG("ZORVEX|ZRVG3K44BASE|ThreadCountExposureTime| vendRXD_Ex ERROR");
            }
        } while (flagquit != 1);
    }
    cydev[index].expThreadRunning = 0;
}

bool ZRVG3K44BASE::CountThreadEnded(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD && cydev[index].expThreadRunning.load() == 1) {
        ZLOG("ZORVEX|ZRVG3K44BASE|CountThreadEnded|DDR level thread did not end in %f ms", K44_THREAD_END_WAIT_MS);
        return false;
    }
    countThread_.Join();
    return true;
}

uint32_t ZRVG3K44BASE::CancelExposing(void* handle) {
    const uint32_t result = ZRVG3COOLBASE::CancelExposing(handle);
    return CountThreadEnded(handle) ? result : ZORVEX_ERROR;
}

uint32_t ZRVG3K44BASE::CancelExposingAndReadout(void* handle) {
    const uint32_t result = ZRVG3COOLBASE::CancelExposingAndReadout(handle);
    return CountThreadEnded(handle) ? result : ZORVEX_ERROR;
}

// The device goes after a close: a thread that outlived the bounded wait is
// waited for all the same (its polls fail fast on the closed device).
uint32_t ZRVG3K44BASE::DisConnectCamera(void* handle) {
    const uint32_t result = ZRVG3COOLBASE::DisConnectCamera(handle);
    if (CountThreadEnded(handle)) return result;
    flagquit = 1;
    countThread_.Join();
    return ZORVEX_ERROR;
}

uint32_t ZRVG3K44BASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                      uint32_t* channels, uint8_t* data) {
    ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|GetSingleFrame   START");
    if (!usb3shared::Fits(roixstart, roixsize, chipoutputsizex) ||
        !usb3shared::Fits(roiystart, roiysize, chipoutputsizey)) {
        ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + "
             "roiysize) > chipoutputsizey) %d %d %d %d %d %d",
             roixstart, roiystart, roixsize, roiysize, chipoutputsizex, chipoutputsizey);
        return ZORVEX_ERROR;
    }
    camchannels = debayeronoff != 0 ? 3 : 1;
    usb3shared::Put(width, camxbin != 0 ? roixsize / camxbin : roixsize);
    usb3shared::Put(height, camybin != 0 ? roiysize / camybin : roiysize);
    usb3shared::Put(bpp, cambits);
    usb3shared::Put(channels, camchannels);
    badframenum = 0;

    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    const uint64_t rawBytes = uint64_t(chipoutputsizex) * chipoutputsizey * depth / 8;
    const uint64_t picture = uint64_t(roixsize) * roiysize * ((cambits + 7) / 8) * camchannels;
    if (data == nullptr || rawarray == nullptr || roiarray == nullptr || rawBytes > GetChipMemoryLength() ||
        picture > GetChipMemoryLength()) {
        ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|frame does not fit the buffers");
        return ZORVEX_ERROR;
    }
    StopReaderForSingle(handle);
    // A frame that never left the DDR arrives as zeros.
    std::memset(rawarray, 0, rawBytes);
    const uint32_t read = ReadImageInDDR_Tarvos(handle, chipoutputsizex, chipoutputsizey, depth, K44_DDR_FRAMES,
                                                K44_DDR_KP1, K44_DDR_KP2, DDR_UNIT, 0, rawarray, 0);
    if (read == ZORVEX_ERROR) {
        ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|the DDR did not fill in time");
        return ZORVEX_ERROR;
    }
    ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|GetSingleFrame ReadAsyQCamLiveFrame success");
    if (chipoutputbits == 12 || chipoutputbits == 14) {
        SWIFT_MSBLSB(rawarray, chipoutputsizex, chipoutputsizey);
    } else if (chipoutputbits == 16) {
        SWIFT_MSBLSB16BITS(rawarray, chipoutputsizex, chipoutputsizey);
    }
    if (usb3shared::Fits(roixstart, roixsize, chipoutputsizex) &&
        usb3shared::Fits(roiystart, roiysize, chipoutputsizey)) {
        ZORVEXImageROI(rawarray, chipoutputsizex, chipoutputsizey, cambits, roiarray, roixstart, roiystart, roixsize,
                       roiysize);
    } else {
        ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|((roixstart %d + roixsize %d) <= chipoutputsizex %d) && ((roiystart "
             "%d + roiysize %d) <= chipoutputsizey %d)",
             roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
    }
    if (debayeronoff != 0) {
        ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|debayer");
        PixelDataDebayer(roiarray, roixsize, roiysize, cambits, data, static_cast<uint8_t>(bayerpattern));
    } else {
        ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|no debayer");
        if (camxbin > 1 || camybin > 1) {
            SoftBinToOutputBits(roiarray, data, roixsize, roiysize, cambits, camxbin, camybin);
        } else {
            std::memcpy(data, roiarray, uint64_t(roixsize) * roiysize * cambits / 8);
        }
    }
    exposurestate = K44_EXPOSURE_DONE;
    ZLOG("ZORVEX|ZRVG3K44BASE|GetSingleFrame|GetSingleFrame   END");
    return 0;
}
