// The defaults that do real work and that most camera classes keep: frame
// buffers, the first register set-up, streaming through the asynchronous
// reader, the exposure-remaining counter, binning, the firmware date, read
// modes, reading progress and the raw vendor requests.
#include <cstring>
#include <functional>
#include <initializer_list>

#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/FrameMemory.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "transport/PCIEFrameFifo.h"

namespace {

constexpr uint8_t REQ_STREAM_START = 0xD0;
constexpr uint8_t REQ_FIRMWARE_DATE = 0xC2;
constexpr uint16_t FPGA_REGISTER_DDR = 30;
constexpr uint16_t FIRMWARE_DATE_LENGTH = 10;
// Exposures shorter than this are not counted down.
constexpr double COUNTED_EXPOSURE_MS = 3000;
constexpr uint32_t LARGEST_CONTROL_DATA = 0xFFFF;
constexpr uint8_t REQ_WB_FIRST = 0xF5;  // green, blue, red, green
constexpr uint8_t REQ_WB_LAST = 0xF8;

// A stored setting and the setter that sends it.
struct Setting {
    uint32_t control;
    std::function<uint32_t()> send;
};

// Sends, in order, each setting whose control the camera has (answer 0);
// stops at the first failure and answers its code.
uint32_t sendAvailable(ZRVBASE& camera, std::initializer_list<Setting> settings) {
    for (const Setting& s : settings) {
        if (camera.IsChipHasFunction(s.control) != 0) continue;
        const uint32_t result = s.send();
        if (result != 0) return result;
    }
    return 0;
}

// Stops the reader and marks the stream stopped (the stop and both cancels).
uint32_t stopStreaming(ZRVBASE& camera, void* handle) {
    StopAsyQCamLive(handle);
    camera.flagquit = 1;
    camera.isasylive = 0;
    return 0;
}

// Asks the camera to stream (request 0xD0 with 1).
uint32_t requestStream(ZRVBASE& camera, void* handle) {
    uint8_t on = 1;
    return camera.vendTXD(handle, REQ_STREAM_START, &on, 1);
}

// Started even when the stream request failed: the caller's stop or cancel undoes it.
void startReader(ZRVBASE& camera, void* handle) {
    BeginAsyQCamLive(handle);
    camera.isasylive = 1;
}

}  // namespace

// ---- Connection and buffers ----

uint32_t ZRVBASE::ConnectCamera(HANDLE, void**) {
    ZLOG("ZORVEX|ZRVBASE|ConnectCamera");
    if (usbtype == ZORVEX_USBTYPE_PCIE) {
        ZLOG("ZORVEX|ZRVBASE|ConnectCamera|PCIE");
        ZLOG("ZORVEX|ZRVBASE|ConnectCamera|PCIE connected %d", 0);
    }
    return 0;
}

uint32_t ZRVBASE::DisConnectCamera(void* handle) {
    ZLOG("ZORVEX|ZRVBASE|DisConnectCamera|DisConnectCamera");
    if (isasylive == 1) StopAsyQCamLive(handle);
    closeCamera();
    ZLOG("ZORVEX|ZRVBASE|DisConnectCamera|DisConnectCamera");
    return 0;
}

// Colour buffers hold 16-bit BGR (6 bytes per pixel), the largest output a
// frame path writes, so a caller sizing its buffer with this never overflows.
uint32_t ZRVBASE::GetChipMemoryLength() { return MemoryLengthFor(ccdimagew, ccdimageh); }

uint32_t ZRVBASE::MemoryLengthFor(uint32_t w, uint32_t h) const {
    const uint64_t bytesPerPixel = IsColor == 1 ? 6 : 2;
    const uint64_t frame = (uint64_t(w) + 100) * (uint64_t(h) + 100) * bytesPerPixel;
    ZLOG("ZORVEX|ZRVBASE|GetChipMemoryLength|GetChipMemoryLength %llu IsColor %d",
         static_cast<unsigned long long>(frame), IsColor);
    const uint64_t total = frame + (usbtype == ZORVEX_USBTYPE_PCIE ? PCIE_BLOCK_BYTES : 0);
    if (total > 0xFFFFFFFFu) {
        ZLOG("ZORVEX|ZRVBASE|GetChipMemoryLength|frame of %llu bytes is too large",
             static_cast<unsigned long long>(total));
        return 0;
    }
    return static_cast<uint32_t>(total);
}

// Zeroed pages from the allocator, untouched until written: a large sensor's
// buffers are hundreds of MiB, of which a frame writes only its own bytes.
uint8_t* ZRVBASE::NewImageBuffer(uint32_t size) {
    return NewFrameMemory(size);
}

double ZRVBASE::GetDDRLevel(void*) { return GeDDRBufferCap(); }

uint32_t ZRVBASE::AllocImageBuffers() {
    uint32_t result = 0;
    for (uint8_t** buffer : {&rawarray, &roiarray}) {
        if (*buffer != nullptr) continue;  // kept whatever its size
        const uint32_t size = GetChipMemoryLength();
        if (size != 0) *buffer = NewImageBuffer(size);
        if (*buffer == nullptr) {
            ZLOG("ZORVEX|ZRVBASE|AllocImageBuffers|cannot allocate %u bytes", size);
            result = ZORVEX_ERROR;
        }
    }
    return result;
}

// ---- First set-up ----

uint32_t ZRVBASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVBASE|InitChipRegs|InitChipRegs");
    ZLOG("ZORVEX|ZRVBASE|InitChipRegs|InitChipoRegs");
    cambits = streammode == 0 ? 16 : 8;
    uint32_t result = sendAvailable(*this, {{CONTROL_SPEED, [&] { return SetChipSpeed(handle, camspeed); }}});
    if (result == 0) result = SetChipResolution(handle, 0, 0, camx, camy);  // sent whatever the camera has
    if (result == 0) {
        result = sendAvailable(*this, {
            {CONTROL_USBTRAFFIC, [&] { return SetChipUSBTraffic(handle, usbtraffic); }},
            {CONTROL_GAIN, [&] { return SetChipGain(handle, camgain); }},
            {CONTROL_OFFSET, [&] { return SetChipOffset(handle, camoffset); }},
            {CONTROL_BITSMODE, [&] { return SetChipBitsMode(handle, cambits); }},
            {CONTROL_EXPOSETIME, [&] { return SetChipExposeTime(handle, camtime); }},
        });
    }
    if (result != 0) return result;
    // The white-balance registers start at mid-scale; their results are not checked.
    for (uint8_t request = REQ_WB_FIRST; request <= REQ_WB_LAST; ++request) {
        uint8_t mid = 0x40;
        vendTXD_Ex(handle, request, 0, 0, &mid, 1);
    }
    return 0;
}

// Re-sends the stored settings. The answer is the exposure's, or the code
// saying the exposure control is missing.
uint32_t ZRVBASE::ReSetParams2cam(void* handle) {
    ZLOG("ZORVEX|ZRVBASE|ReSetParams2cam|ReSetParams2cam");
    const uint32_t result = sendAvailable(*this, {
        {CONTROL_USBTRAFFIC, [&] { return SetChipUSBTraffic(handle, usbtraffic); }},
        {CONTROL_SPEED, [&] { return SetChipSpeed(handle, camspeed); }},
        {CONTROL_GAIN, [&] { return SetChipGain(handle, camgain); }},
        {CONTROL_OFFSET, [&] { return SetChipOffset(handle, camoffset); }},
    });
    if (result != 0) return result;
    const uint32_t available = IsChipHasFunction(CONTROL_EXPOSETIME);
    return available != 0 ? available : SetChipExposeTime(handle, camtime);
}

// ---- Streaming and exposure start ----

uint32_t ZRVBASE::BeginLiveExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|ZRVBASE|BeginLiveExposure|BeginLiveExposure");
    const uint32_t result = requestStream(*this, handle);
    startReader(*this, handle);
    return result;
}

uint32_t ZRVBASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVBASE|StopLiveExposure|StopLiveExposure");
    return stopStreaming(*this, handle);
}

uint32_t ZRVBASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVBASE|CancelExposing|StopLiveExposure");
    ZLOG("ZORVEX|ZRVBASE|CancelExposing|CancelExposing");
    return stopStreaming(*this, handle);
}

uint32_t ZRVBASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVBASE|CancelExposingAndReadout|StopLiveExposure");
    ZLOG("ZORVEX|ZRVBASE|CancelExposingAndReadout|CancelExposingAndReadout");
    return stopStreaming(*this, handle);
}

uint32_t ZRVBASE::DropVoidedExposure(void* handle) { return CancelExposingAndReadout(handle); }

// While the reader runs (flagquit 0) the next frame is simply taken from the
// stream; otherwise the stream is started first.
uint32_t ZRVBASE::BeginSingleExposure(void* handle) {
    EmptyAsyQCamQueue(handle);
    ZLOG("ZORVEX|ZRVBASE|BeginSingleExposure|BeginSingleExposure");
    if (flagquit == 0) {
        ZLOG("ZORVEX|ZRVBASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY");
        return ZORVEX_READ_DIRECTLY;
    }
    flagquit = 0;
    const uint32_t result = requestStream(*this, handle);
    ZLOG("ZORVEX|ZRVBASE|BeginSingleExposure|BeginLiveExposure");
    startReader(*this, handle);
    return result == 0 ? ZORVEX_READ_DIRECTLY : result;
}

uint32_t ZRVBASE::SetStreamMode(void*, uint8_t mode) {
    ZLOG("ZORVEX|ZRVBASE|SetStreamMode|SetStreamMode %d", mode);
    streammode = mode == 1 ? 1 : 0;
    return 0;
}

uint32_t ZRVBASE::TakeStreamModeForStart(void* handle, uint8_t mode, const char* name) {
    const uint8_t wanted = mode != 0 ? 1 : 0;
    ZLOG("ZORVEX|%s|EnterStreamMode|stream mode %d taken for this %s", name, wanted,
         wanted != 0 ? "live video" : "single frame");
    const uint32_t result = SetStreamMode(handle, wanted);
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD) cydev[index].streammode = wanted != 0 ? 2 : 1;
    held.ForgetGeometry();
    if (result == 0) held.NoteStreamMode(wanted != 0 ? 2 : 1);
    return result;
}

// ---- Exposure-remaining counter ----
// The start tick is kept as the 32-bit millisecond tick and the elapsed time
// taken as an unsigned 32-bit difference, so the count survives the tick's
// wrap after 49.7 days.

uint32_t ZRVBASE::SetRemainingExposeTime(void*, double microseconds) {
    ZLOG("ZORVEX|ZRVBASE|SetRemainingExposeTime");
    remainingexpms = microseconds / 1000;
    return 0;
}

uint32_t ZRVBASE::StartRemainingTimesCount(void*) {
    ZLOG("ZORVEX|ZRVBASE|StartRemainingTimesCount");
    if (remainingexpms >= COUNTED_EXPOSURE_MS) {
        remainingstarttick = static_cast<double>(timeGetTime());
        isremainingcount = 1;
    }
    return 0;
}

uint32_t ZRVBASE::StopRemainingTimesCount(void*) {
    ZLOG("ZORVEX|ZRVBASE|StopRemainingTimesCount");
    isremainingcount = 0;
    return 0;
}

// Percent of the exposure still to run, counting down from 100 to 0.
uint32_t ZRVBASE::GetRemainingExposeTime(void* handle) {
    const double exposure = remainingexpms;
    if (isremainingcount != 1 || !(exposure >= COUNTED_EXPOSURE_MS)) return 0;
    const uint32_t elapsed = timeGetTime() - static_cast<uint32_t>(remainingstarttick.load());
    const double remaining = exposure - elapsed;
    if (remaining > 1.0) return static_cast<uint32_t>(remaining * 100 / exposure);
    StopRemainingTimesCount(handle);
    return 0;
}

// ---- Binning ----
// The default offers 1x1 and 2x2 when the camera has them; any other pair
// falls back to 1x1. Factors are compared as a pair, never as a wrapped key.

uint32_t ZRVBASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|ZRVBASE|SetChipBinMode|SetChipBinMode BIN%d%d", xbin, ybin);
    if (xbin == 2 && ybin == 2) {
        const uint32_t available = IsChipHasFunction(CAM_BIN2X2MODE);
        if (available != 0) {
            ZLOG("ZORVEX|ZRVBASE|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?");
            return available;
        }
        camxbin = camybin = 2;
        return 0;
    }
    const uint32_t available = IsChipHasFunction(CAM_BIN1X1MODE);
    if (available != 0) {
        if (xbin == 1 && ybin == 1) {
            ZLOG("ZORVEX|ZRVBASE|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?");
        } else {
            ZLOG("ZORVEX|ZRVBASE|SetChipBinMode|the settings not support,using the defaut binmode %d%d", xbin, ybin);
        }
        return available;
    }
    camxbin = camybin = 1;
    return 0;
}

// ---- Firmware date ----
// The buffer receives the camera's 10-byte reply; the caller always finds
// year * 16 + month in byte 0 and the day in byte 1.

uint32_t ZRVBASE::GetFWVersion(void* handle, uint8_t* buffer) {
    if (buffer == nullptr) return ZORVEX_ERROR;
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index < MAXDEVICE && (cydev[index].pid == 0x296D || cydev[index].vid == 0x16C0)) return 0;
    const uint32_t result = vendRXD(handle, REQ_FIRMWARE_DATE, buffer, FIRMWARE_DATE_LENGTH);
    if (isfx3 == 1) {
        const uint8_t year = buffer[0], month = buffer[1], day = buffer[2];
        ZLOG("ZORVEX|ZRVBASE|GetFWVersion|FX3: Year Month Day %d %d %d", year, month, day);
        buffer[0] = static_cast<uint8_t>(year * 16 + month);
        buffer[1] = day;
    } else {
        ZLOG("ZORVEX|ZRVBASE|GetFWVersion|FX2: Year Month Day %d %d %d", buffer[0] >> 4, buffer[0] & 0x0F,
             buffer[1]);
    }
    return result;
}

// ---- Read modes: a single standard mode ----

uint32_t ZRVBASE::GetZORVEXNumberOfReadModes(void*, uint32_t* count) {
    if (count != nullptr) *count = 1;
    ZLOG("ZORVEX|ZRVBASE|GetZORVEXNumberOfReadModes|Total Support Modes %d", 1);
    return 0;
}

uint32_t ZRVBASE::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    if (mode != 0) return ZORVEX_ERROR;
    if (width != nullptr) *width = ccdimagew;
    if (height != nullptr) *height = ccdimageh;
    return 0;
}

uint32_t ZRVBASE::GetZORVEXReadModeName(void*, uint32_t mode, char* name) {
    const char* text = mode == 0 ? "STANDARD MODE" : "NON-EXIST";
    if (name != nullptr) std::strcpy(name, text);
    return mode == 0 ? 0 : ZORVEX_ERROR;
}

uint32_t ZRVBASE::SetZORVEXReadMode(void*, uint32_t mode) { return mode == 0 ? 0 : ZORVEX_ERROR; }

uint32_t ZRVBASE::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = 0;
    return 0;
}

// ---- Progress, GPS, DDR ----

// In double arithmetic: readp * 100 overflows 32 bits on large sensors, and
// nothing expected (totalp 0) is 0 %.
double ZRVBASE::GetReadingProgress(void*) {
    const uint32_t total = totalp.load();
    const double progress = total == 0 ? 0.0 : double(readp.load()) * 100.0 / double(total);
    readprogress = progress;
    return progress;
}

uint32_t ZRVBASE::SetGPSOn(void*, uint8_t on) {
    ZLOG("ZORVEX|ZRVBASE|SetGPSOn|SetGPSOn %d", on);
    gpson = on == 1 ? 1 : 0;
    return 0;
}

uint32_t ZRVBASE::SetDDR(void* handle, double on) {
    ZLOG("ZORVEX|ZRVBASE|SetDDR|SetDDR %f", on);
    camddr = on != 0.0 ? 1 : 0;
    uint8_t data = 1;
    return vendTXD_Ex(handle, REQ_FPGA_REGISTER, camddr, FPGA_REGISTER_DDR, &data, 1);
}

// ---- Raw vendor requests ----
// A control transfer carries at most 65535 bytes: longer requests are refused
// instead of being cut to the low 16 bits of their length.

uint32_t ZRVBASE::VendRequestWrite(void* handle, uint8_t request, uint16_t value, uint16_t index, uint32_t length,
                                   uint8_t* data) {
    ZLOG("ZORVEX|ZRVBASE|VendRequestWrite|req %x index %x value %x length %d", request, index, value, length);
    if (length > LARGEST_CONTROL_DATA) return ZORVEX_ERROR;
    const uint32_t result = vendTXD_Ex(handle, request, value, index, data, static_cast<uint16_t>(length));
    Sleep(2);
    return result;
}

uint32_t ZRVBASE::VendRequestRead(void* handle, uint8_t request, uint16_t value, uint16_t index, uint32_t length,
                                  uint8_t* data) {
    if (length > LARGEST_CONTROL_DATA) return ZORVEX_ERROR;
    const uint32_t result = vendRXD_Ex(handle, request, value, index, data, static_cast<uint16_t>(length));
    Sleep(2);
    return result;
}
