// Exposure, the long-exposure thread, cancels, the frame read with its
// conversion, region, resize and defect repair, and the reading progress.
#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "cameras/ccd/CcdConvert.h"
#include "cameras/ccd/CcdRequests.h"
#include "cameras/ccd/ZRVABASE.h"
#include "core/CYDEV.h"
#include "cameras/ccd/CcdAnswers.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr double THREAD_FROM_MS = 3000;
constexpr DWORD THREAD_POLL_MS = 5;
// Bounded waits (platform time): the exposure thread notices the quit flag
// within one poll; a cancelled read-out ends within the camera's next
// transfer.
constexpr double THREAD_END_WAIT_MS = 10000;
constexpr double CANCEL_WAIT_MS = 5000;
constexpr double POLL_PAUSE_FROM_US = 10000;

}  // namespace

// ---- Exposure ----

// A new geometry (re)starts the reader before the camera is told to expose,
// so no transfer of the new frame reaches a reader set up for the old one.
uint32_t ZRVABASE::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|%s|BeginSingleExposure|BeginSingleExposure", model.name);
    EmptyAsyQCamQueue(handle);
    RequestResync(handle);
    isreadingout = 0;
    const bool starting = flagquit != 0;
    if (starting) {
        const uint64_t frame = (uint64_t(ccdreg.LineSize) * ccdreg.VericalSize * 2 + psize - 1) / psize * psize;
        const int32_t prepared = InitAsyQCamLive(handle, ccdreg.LineSize, ccdreg.VericalSize,
                                                 static_cast<int32_t>(chipoutputbits),
                                                 frame <= INT32_MAX ? static_cast<int32_t>(frame) : -1);
        if (prepared != 0 || !BeginAsyQCamLive(handle)) {
            // A product without a stream format: no frame can come.
            ZLOG("ZORVEX|%s|BeginSingleExposure|the stream reader did not start", model.name);
            return ccd::FAILED;
        }
        flagquit = 0;
        isasylive = 1;
    }
    const uint32_t sent = sendRegisterZORVEXOld(handle, ccdreg, psize, &totalp, &patchnumber);
    const uint32_t begun = beginVideo(handle);
    if (ccdreg.Exptime > THREAD_FROM_MS) ThreadCountExposureTimeStart(handle);
    readp = 0;
    readimage = double(chipoutputbits) * chipoutputsizey * chipoutputsizex / 8;
    const uint32_t result = sent | begun;
    return starting && result != 0 ? result : ZORVEX_READ_DIRECTLY;
}

void ZRVABASE::ThreadCountExposureTimeStart(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    uint8_t idle = 0;
    if (!cydev[index].expThreadRunning.compare_exchange_strong(idle, 1)) return;
    exposureRecord = index;
    const double left = double(ccdreg.Exptime) - THREAD_FROM_MS;
    try {
        std::thread([this, index, left] {
            ZLOG("ZORVEX|%s|ThreadCountExposureTime|leftexptime %f", model.name, left);
            const double start = platform::clock::nowMs();
            while (flagquit.load() == 0 && platform::clock::nowMs() - start < left) Sleep(THREAD_POLL_MS);
            ZLOG("ZORVEX|%s|ThreadCountExposureTime|leftexptime %f done", model.name, left);
            cydev[index].expThreadRunning = 0;
        }).detach();
        ZLOG("ZORVEX|%s|ThreadCountExposureTimeStart|Thread created successfully...", model.name);
    } catch (const std::system_error&) {
        cydev[index].expThreadRunning = 0;
        ZLOG("ZORVEX|%s|ThreadCountExposureTimeStart|Can't create thread", model.name);
    }
}

// The thread reads this object: it must have ended before the object goes.
void ZRVABASE::EndExposureThread() {
    if (exposureRecord >= MAXDEVICE) return;
    flagquit = 1;
    const double until = platform::clock::nowMs() + THREAD_END_WAIT_MS;
    while (cydev[exposureRecord].expThreadRunning.load() != 0 && platform::clock::nowMs() < until) {
        Sleep(THREAD_POLL_MS);
    }
}

void ZRVABASE::RequestResync(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD) cydev[index].resyncrequest = 1;
}

uint32_t ZRVABASE::DisConnectCamera(void* handle) {
    ZLOG("ZORVEX|%s|DisConnectCamera|DisConnectCamera", model.name);
    EndExposureThread();
    if (isasylive == 1) StopAsyQCamLive(handle);
    isasylive = 0;
    isreadingout = 0;
    return 0;
}

uint32_t ZRVABASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|%s|CancelExposing|CancelExposing", model.name);
    uint8_t command = ccd::CCDCMD_STOP_EXPOSURE;
    return sendBulkCommand(handle, 1, &command);
}

// Waits (bounded) for the reader to drop the partial frame the camera closes.
uint32_t ZRVABASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|%s|CancelExposingAndReadout|CancelExposingAndReadout", model.name);
    flagquit = 1;
    uint8_t command = ccd::CCDCMD_ABORT_READOUT;
    const uint32_t result = sendBulkCommand(handle, 1, &command);
    isreadingout = 0;
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return result;
    const double until = platform::clock::nowMs() + CANCEL_WAIT_MS;
    while (isasylive == 1 && cydev[index].RawDataLen.load() > 0) {
        if (platform::clock::nowMs() >= until) {
            ZLOG("ZORVEX|%s|CancelExposingAndReadout|partial frame kept past %d ms: resync", model.name,
                 static_cast<int>(CANCEL_WAIT_MS));
            RequestResync(handle);
            break;
        }
        Sleep(1);
    }
    return result;
}

uint32_t ZRVABASE::BeginLiveExposure(void*) {
    ZLOG("ZORVEX|%s|BeginLiveExposure|BeginLiveExposure", model.name);
    return ccd::FAILED;
}

uint32_t ZRVABASE::StopLiveExposure(void*) {
    ZLOG("ZORVEX|%s|StopLiveExposure|StopLiveExposure", model.name);
    return ccd::FAILED;
}

uint32_t ZRVABASE::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) {
    ZLOG("ZORVEX|%s|GetLiveFrame|GetLiveFrame", model.name);
    return ccd::FAILED;
}

// The transfer is longer than the image (its extra lines, whole packets):
// a whole transfer is 100 %.
double ZRVABASE::GetReadingProgress(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    const double image = readimage.load();
    const int64_t assembled = index == NO_RECORD ? 0 : std::max<int64_t>(cydev[index].RawDataLen.load(), 0);
    const double progress = image > 0 ? std::min(double(assembled) * 100 / image, 100.0) : 0;
    readprogress = progress;
    return progress;
}

// ---- Conversion: one body for every bin mode ----

void ZRVABASE::ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    ccd::ConvertCcdFrame(data, GetChipMemoryLength(), width, height, skipPixels, ccd::CcdConversion::Swap);
}

void ZRVABASE::ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    ccd::ConvertCcdFrame(data, GetChipMemoryLength(), width, height, skipPixels, ccd::CcdConversion::Swap);
}

void ZRVABASE::ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    ccd::ConvertCcdFrame(data, GetChipMemoryLength(), width, height, skipPixels, ccd::CcdConversion::PairMean);
}

// ---- The frame ----

uint32_t ZRVABASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                  uint8_t* data) {
    ccd::Put(width, isbin3x3 ? static_cast<uint32_t>(wantedWidth) : roixsize);
    ccd::Put(height, isbin3x3 ? static_cast<uint32_t>(wantedHeight) : roiysize);
    ccd::Put(channels, camchannels);
    const uint64_t frame = uint64_t(psize) * totalp;
    const uint64_t memory = GetChipMemoryLength();
    if (data == nullptr || rawarray == nullptr || roiarray == nullptr || frame == 0 || frame > memory) {
        ZLOG("ZORVEX|%s|GetSingleFrame|frame of %llu bytes does not fit the buffers", model.name,
             static_cast<unsigned long long>(frame));
        return ccd::FAILED;
    }
    isreadingout = 1;
    // The read writes the whole frame or nothing, so the buffer is not
    // cleared first: the read polls here many times a frame.
    const uint32_t n = ReadAsyQCamLiveFrame(handle, rawarray);
    if (n != frame) {
        // A cancel lowers the flag after raising flagquit: a poll that began
        // after it lowers it again, or the cooler would wait for a frame
        // that no longer comes.
        if (flagquit != 0) isreadingout = 0;
        if (camtime >= POLL_PAUSE_FROM_US) Sleep(1);
        return n;
    }
    const uint32_t converted = ConvertFrame(frame);
    isreadingout = 0;
    if (converted != 0) return converted;
    DeliverRegion(data);
    if (cambits != 8 && cambits != 16) ZLOG("ZORVEX|%s|GetSingleFrame|cambits=%d. NOT SUPPORT!!", model.name, cambits);
    ccd::Put(bpp, cambits == 8 ? 8 : 16);
    return 0;
}

uint32_t ZRVABASE::ConvertFrame(uint64_t rawBytes) {
    const ccd::CcdConversion how = camxbin >= 4 ? ccd::CcdConversion::PairMean : ccd::CcdConversion::Swap;
    if (!ccd::ConvertCcdFrame(rawarray, rawBytes, chipoutputsizex, chipoutputsizey, ccdreg.SkipPixels, how)) {
        ZLOG("ZORVEX|%s|GetSingleFrame|%d x %d output is not in the %llu-byte frame", model.name, chipoutputsizex,
             chipoutputsizey, static_cast<unsigned long long>(rawBytes));
        return ccd::FAILED;
    }
    return 0;
}

void ZRVABASE::DeliverRegion(uint8_t* data) {
    ZORVEXImageROI(rawarray, chipoutputsizex, chipoutputsizey, 16, roiarray, roixstart, roiystart, roixsize,
                   roiysize);
    uint32_t w = roixsize, hgt = roiysize;
    if (isbin3x3) {
        w = static_cast<uint32_t>(wantedWidth);
        hgt = static_cast<uint32_t>(wantedHeight);
        ZRVImgResize(roiarray, 16, 1, roixsize, roiysize, data, w, hgt);
    } else {
        const ccd::DefectColumnList& list = DefectColumnList;
        for (uint8_t i = 0; i < list.count; ++i) {
            ZRVBadLineProc(roiarray, roixsize, roiysize, 16, list.Column[i], list.StartRow[i], list.Width[i],
                           list.EndRow[i], 1);
        }
        std::memcpy(data, roiarray, size_t(w) * hgt * 2);
    }
    if (cambits == 8) {
        const size_t n = size_t(w) * hgt;
        for (size_t i = 0; i < n; ++i) data[i] = data[2 * i + 1];
    }
}
