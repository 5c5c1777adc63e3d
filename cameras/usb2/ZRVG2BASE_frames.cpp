// The family's frame getters: the next whole frame of the stream becomes
// the picture asked for (byte order, region, lookup table, debayer or
// software binning; on the single road the row-noise filter and the 16-bit
// widening of guide mode; on the live road the GPS header area).
#include <algorithm>
#include <cstring>

#include "cameras/usb2/ZRVG2BASE.h"
#include "core/Log.h"
#include "sdk/ZORVEX3A.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint32_t GPS_AREA_ROWS = 11;
// Longer exposures pause before answering "no frame", so a polling caller
// does not spin.
constexpr double POLL_PAUSE_FROM_US = 10000;

// [start, start + size) inside [0, limit), without wrap-around.
bool fits(uint32_t start, uint32_t size, uint32_t limit) { return start <= limit && size <= limit - start; }

void put(uint32_t* destination, uint32_t value) {
    if (destination != nullptr) *destination = value;
}

}  // namespace

bool ZRVG2BASE::RegionFits() const {
    return fits(roixstart, roixsize, chipoutputsizex) && fits(roiystart, roiysize, chipoutputsizey);
}

// The raw frame, the region and the delivered picture stay inside the
// buffers (the caller's is GetChipMemoryLength bytes).
bool ZRVG2BASE::BuffersHold(uint64_t rawBytes) {
    const uint64_t bytesPerSample = cambits > 8 || guide16bit == 1 ? 2 : 1;
    const uint64_t channels = debayeronoff != 0 ? 3 : 1;
    const uint64_t picture = uint64_t(roixsize) * roiysize * bytesPerSample * channels;
    const uint64_t largest = std::max(rawBytes, picture);
    if (rawarray != nullptr && roiarray != nullptr && largest <= GetChipMemoryLength()) return true;
    ZLOG("ZORVEX|%s|GetFrame|frame of %llu bytes does not fit the buffers", LogName(),
         static_cast<unsigned long long>(largest));
    return false;
}

uint32_t ZRVG2BASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                   uint32_t* channels, uint8_t* data) {
    return ReadFrame(Road::Single, handle, width, height, bpp, channels, data);
}

uint32_t ZRVG2BASE::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                 uint8_t* data) {
    return ReadFrame(Road::Live, handle, width, height, bpp, channels, data);
}

uint32_t ZRVG2BASE::ReadFrame(Road road, void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                              uint32_t* channels, uint8_t* data) {
    const char* name = LogName();
    const bool live = road == Road::Live;
    if (FollowSettings(handle)) {
        if (camtime >= POLL_PAUSE_FROM_US) Sleep(1);
        return ZRVCAM_FAILED;
    }
    if (!RegionFits()) {
        if (!live) {
            ZLOG("ZORVEX|%s|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + roiysize) > "
                 "chipoutputsizey) %d %d %d %d %d %d",
                 name, roixstart, roiystart, roixsize, roiysize, chipoutputsizex, chipoutputsizey);
        } else if (LogsLiveReads()) {
            ZLOG("ZORVEX|%s|GetLiveFrame|(roixstart=%d + roixsize=%d > chipoutputsizex=%d) || (roiystart=%d + "
                 "roiysize=%d > chipoutputsizey=%d)",
                 name, roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
        }
        return ZRVCAM_FAILED;
    }
    if (!live) ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame begin", name);
    camchannels = debayeronoff != 0 ? 3 : 1;
    const bool binned = camxbin != 0 && camybin != 0;
    put(width, binned ? roixsize / camxbin : roixsize);
    put(height, binned ? roiysize / camybin : roiysize);
    put(bpp, !live && guide16bit == 1 ? 16 : cambits);
    put(channels, camchannels);

    const uint64_t expected = uint64_t(chipoutputsizex) * chipoutputsizey * cambits / 8;
    if (data == nullptr || !BuffersHold(expected)) return ZRVCAM_FAILED;
    const uint32_t n = ReadAsyQCamLiveFrame(handle, rawarray);
    if (!live) {
        ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame ret=%d chipoutputsizex * chipoutputsizey * cambits / 8=%d",
             name, n, static_cast<uint32_t>(expected));
    }
    if (n != expected) {
        if (camtime >= POLL_PAUSE_FROM_US) Sleep(1);
        return live ? ZRVCAM_FAILED : n;
    }
    if (live) {
        if (LogsLiveReads()) ZLOG("ZORVEX|%s|GetLiveFrame|GETLIVEFRMAE SUCCESS", name);
    } else {
        ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame ReadAsyQCamLiveFrame success", name);
    }
    const size_t gpsArea = std::min<uint64_t>({uint64_t(chipoutputsizex) * GPS_AREA_ROWS, expected, sizeof gpsarray});
    if (live && gpson == 1) {
        ZLOG("ZORVEX|%s|GetLiveFrame|copy gps info to gpsarray", name);
        std::memcpy(gpsarray, rawarray, gpsArea);
    }
    DeliverPixels(road, handle, data);
    if (!live && guide16bit == 1) {
        // Every sample of every channel.
        const uint32_t w = binned ? roixsize / camxbin : roixsize, h = binned ? roiysize / camybin : roiysize;
        Bit8To16(data, data, w * camchannels, h);
    }
    if (live && gpson == 1) {
        ZLOG("ZORVEX|%s|GetLiveFrame|copy gps info to ImgData", name);
        std::memcpy(data, gpsarray, gpsArea);
    }
    return 0;
}

void ZRVG2BASE::DeliverPixels(Road road, void* handle, uint8_t* data) {
    const char* name = LogName();
    const bool live = road == Road::Live;
    switch (chipoutputbits) {
        case 8:
            if (!live && rownoiseon != 0 && !SingleSwapsOnly12()) {
                FilterRowNoise(rawarray, chipoutputsizex, chipoutputsizey, camgain);
            }
            break;
        case 12:
            if (live) ZLOG("ZORVEX|%s|GetLiveFrame|SWIFT_MSBLSB12BITS", name);
            SWIFT_MSBLSB12BITS(rawarray, chipoutputsizex, chipoutputsizey);
            break;
        case 14:
            // No model sends 14 bits today; the live road keeps the step.
            if (live) {
                ZLOG("ZORVEX|%s|GetLiveFrame|SWIFT_MSBLSB14BITS", name);
                SWIFT_MSBLSB14BITS(rawarray, chipoutputsizex, chipoutputsizey);
            }
            break;
        case 16:
            if (live || !SingleSwapsOnly12()) {
                if (live) ZLOG("ZORVEX|%s|GetLiveFrame|SWIFT_MSBLSB16BITS", name);
                SWIFT_MSBLSB16BITS(rawarray, chipoutputsizex, chipoutputsizey);
            }
            break;
        default:
            break;
    }
    ZORVEXImageROI(rawarray, chipoutputsizex, chipoutputsizey, cambits, roiarray, roixstart, roiystart, roixsize,
                   roiysize);
    const int rows = static_cast<int>(roiysize), cols = static_cast<int>(roixsize);
    if (live && aecagcon == 1 && cambits == 8) {
        AECAGC(handle, cv::Mat(rows, cols, CV_8UC1, roiarray), MessureMethod, ControlMode);
    }
    if (live && focuscandyon == 1) {
        const int value = GetFocusCandy(cv::Mat(rows, cols, cambits == 8 ? CV_8UC1 : CV_16UC1, roiarray), 0, cols,
                                        rows);
        ZLOG("ZORVEX|%s|GetLiveFrame|GetLiveFrame GetFocusCandy=%d", name, value);
    }
    if (brightness != 0 || contrast != 0 || gamma != 1) {
        ImgProcess_Contrast_Brightness_Gamma(this, roiarray, roixsize, roiysize, cambits);
    }
    if (debayeronoff != 0) {
        ZLOG("ZORVEX|%s|GetFrame|debayer", name);
        PixelDataDebayer(roiarray, roixsize, roiysize, cambits, data, static_cast<uint8_t>(bayerpattern));
        if (live && autowbon == 1 && autowbframes > 0) {
            AutoWhiteBalanceStep(handle, cv::Mat(rows, cols, cambits == 8 ? CV_8UC3 : CV_16UC3, data));
            autowbframes = static_cast<uint8_t>(autowbframes - 1);
        }
        return;
    }
    ZLOG("ZORVEX|%s|GetFrame|no debayer", name);
    if (camxbin > 1 || camybin > 1) {
        SoftBinToOutputBits(roiarray, data, roixsize, roiysize, cambits, camxbin, camybin);
    } else {
        std::memcpy(data, roiarray, size_t(roiysize) * roixsize * cambits / 8);
    }
}
