#include "FakeSdk.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace x2test {
namespace {

constexpr uint32_t ERROR = 0xFFFFFFFFu;
constexpr double UNSUPPORTED = 4294967295.0;
constexpr auto HOLD_LIMIT = std::chrono::seconds(120);  // a held frame ends here even without a cancel

FakeSdk& sdk() { return FakeSdk::instance(); }

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Runs `body(camera, state)` for the camera behind the handle, or answers
// `unmatched` as the library does for an unknown handle.
template <class R, class Body>
R withCamera(zorvex_handle* handle, R unmatched, Body body) {
    std::lock_guard<std::mutex> guard(sdk().lock);
    const int index = sdk().indexOf(handle);
    if (index < 0) return unmatched;
    return body(sdk().cameras[size_t(index)], sdk().state[size_t(index)]);
}

uint32_t InitZORVEXResource() {
    std::lock_guard<std::mutex> guard(sdk().lock);
    ++sdk().initResourceCalls;
    sdk().record("InitZORVEXResource");
    return 0;
}

uint32_t ScanZORVEX() {
    std::lock_guard<std::mutex> guard(sdk().lock);
    ++sdk().scanCalls;
    sdk().record("ScanZORVEX");
    return uint32_t(sdk().cameras.size());
}

uint32_t GetZORVEXId(int32_t index, char* id) {
    std::lock_guard<std::mutex> guard(sdk().lock);
    sdk().record(text("GetZORVEXId %d", index));
    if (index < 0 || size_t(index) >= sdk().cameras.size() || id == nullptr) return ERROR;
    std::snprintf(id, 64, "%s", sdk().cameras[size_t(index)].id.c_str());
    return 0;
}

zorvex_handle* OpenZORVEX(const char* id) {
    std::lock_guard<std::mutex> guard(sdk().lock);
    sdk().record(text("OpenZORVEX %s", id != nullptr ? id : "(null)"));
    for (size_t i = 0; i < sdk().cameras.size(); ++i) {
        if (id != nullptr && sdk().cameras[i].id == id && sdk().cameras[i].opens) {
            sdk().state[i].open = true;
            return sdk().handleOf(i);
        }
    }
    return nullptr;
}

uint32_t CloseZORVEX(zorvex_handle* handle) {
    return withCamera<uint32_t>(handle, 0, [](FakeCamera& camera, FakeSdk::Open& state) {
        sdk().record("CloseZORVEX " + camera.id);
        state.open = false;
        return 0u;
    });
}

uint32_t InitZORVEX(zorvex_handle* handle) {
    return withCamera<uint32_t>(handle, 0, [](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record("InitZORVEX");
        return camera.initResult;
    });
}

uint16_t SetZORVEXReadMode(zorvex_handle* handle, uint32_t mode) {
    return withCamera<uint16_t>(handle, 0, [mode](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("SetZORVEXReadMode %u", mode));
        return camera.readModeResult;
    });
}

uint16_t GetZORVEXReadModeName(zorvex_handle* handle, uint32_t mode, char* name) {
    return withCamera<uint16_t>(handle, 0, [mode, name](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("GetZORVEXReadModeName %u", mode));
        if (mode >= camera.readModes.size()) return uint16_t(ERROR);
        std::snprintf(name, 256, "%s", camera.readModes[mode].c_str());
        return uint16_t(0);
    });
}

uint32_t SetZORVEXStreamMode(zorvex_handle* handle, uint8_t mode) {
    return withCamera<uint32_t>(handle, 0, [mode](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("SetZORVEXStreamMode %u", unsigned(mode)));
        return camera.streamModeResult;
    });
}

uint32_t SetZORVEXBitsMode(zorvex_handle* handle, uint32_t bits) {
    return withCamera<uint32_t>(handle, 0, [bits](FakeCamera&, FakeSdk::Open&) {
        sdk().record(text("SetZORVEXBitsMode %u", bits));
        return 0u;
    });
}

uint32_t IsZORVEXControlAvailable(zorvex_handle* handle, uint32_t control) {
    return withCamera<uint32_t>(handle, 0, [control](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("IsZORVEXControlAvailable %u", control));
        if (control == CAM_BAYERTYPE) return camera.bayer;
        return camera.controls.count(control) != 0 ? 0u : ERROR;
    });
}

uint32_t SetZORVEXParam(zorvex_handle* handle, uint32_t control, double value) {
    return withCamera<uint32_t>(handle, 0, [control, value](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("SetZORVEXParam %u %.17g", control, value));
        camera.values[control] = value;
        return 0u;
    });
}

double GetZORVEXParam(zorvex_handle* handle, uint32_t control) {
    return withCamera<double>(handle, 0.0, [control](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("GetZORVEXParam %u", control));
        auto found = camera.values.find(control);
        return found != camera.values.end() ? found->second : UNSUPPORTED;
    });
}

uint32_t GetZORVEXParamMinMaxStep(zorvex_handle* handle, uint32_t control, double* minimum, double* maximum,
                                  double* step) {
    return withCamera<uint32_t>(handle, 0, [=](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record(text("GetZORVEXParamMinMaxStep %u", control));
        const std::array<double, 3> range = camera.ranges[control];
        *minimum = range[0];
        *maximum = range[1];
        *step = range[2];
        return 0u;
    });
}

uint32_t GetZORVEXChipInfo(zorvex_handle* handle, double* chipWidth, double* chipHeight, uint32_t* width,
                           uint32_t* height, double* pixelWidth, double* pixelHeight, uint32_t* bits) {
    return withCamera<uint32_t>(handle, 0, [=](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record("GetZORVEXChipInfo");
        *chipWidth = camera.width * camera.pixelWidth / 1000;
        *chipHeight = camera.height * camera.pixelHeight / 1000;
        *width = camera.width;
        *height = camera.height;
        *pixelWidth = camera.pixelWidth;
        *pixelHeight = camera.pixelHeight;
        *bits = camera.bitsPerPixel;
        return 0u;
    });
}

uint32_t memLengthOf(const FakeCamera& camera) {
    return camera.memLength.value_or((camera.width + 100) * (camera.height + 100) * 2);
}

uint32_t GetZORVEXMemLength(zorvex_handle* handle) {
    return withCamera<uint32_t>(handle, 0, [](FakeCamera& camera, FakeSdk::Open&) { return memLengthOf(camera); });
}

uint32_t SetZORVEXBinMode(zorvex_handle* handle, uint32_t xBin, uint32_t yBin) {
    return withCamera<uint32_t>(handle, 0, [=](FakeCamera&, FakeSdk::Open& state) {
        sdk().record(text("SetZORVEXBinMode %u %u", xBin, yBin));
        state.bin = xBin;
        return 0u;
    });
}

uint32_t SetZORVEXResolution(zorvex_handle* handle, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return withCamera<uint32_t>(handle, 0, [=](FakeCamera&, FakeSdk::Open& state) {
        sdk().record(text("SetZORVEXResolution %u %u %u %u", x, y, width, height));
        state.x = x;
        state.y = y;
        state.width = width;
        state.height = height;
        return 0u;
    });
}

uint32_t ExpZORVEXSingleFrame(zorvex_handle* handle) {
    return withCamera<uint32_t>(handle, ERROR, [](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record("ExpZORVEXSingleFrame");
        return camera.exposeResult;
    });
}

// Delivers the region last set, each sample coding its binned sensor
// coordinates, into a buffer of the camera's frame length.
uint32_t GetZORVEXSingleFrame(zorvex_handle* handle, uint32_t* width, uint32_t* height, uint32_t* bits,
                              uint32_t* channels, uint8_t* buffer) {
    std::unique_lock<std::mutex> guard(sdk().lock);
    const int index = sdk().indexOf(handle);
    if (index < 0) return 0;
    sdk().record(text("GetZORVEXSingleFrame %u %u %u %u", *width, *height, *bits, *channels));
    if (sdk().cameras[size_t(index)].holdFrameUntilCancel) {
        sdk().cancelled.wait_for(guard, HOLD_LIMIT, [] { return sdk().cancelRequested; });
        sdk().cancelRequested = false;
        return ERROR;
    }
    const FakeCamera& camera = sdk().cameras[size_t(index)];
    const FakeSdk::Open& state = sdk().state[size_t(index)];
    if (camera.frameResult != 0) return camera.frameResult;
    const auto size = camera.frameSize.value_or(std::make_pair(state.width, state.height));
    const uint32_t sampleBytes = camera.frameBits == 8 ? 1 : 2;
    const size_t capacity = memLengthOf(camera);
    for (uint32_t y = 0; y < size.second; ++y) {
        for (uint32_t x = 0; x < size.first; ++x) {
            const size_t at = (size_t(y) * size.first + x) * sampleBytes;
            if (at + sampleBytes > capacity) break;
            const uint16_t value = pixelCode(state.x + x, state.y + y, camera.frameBits);
            std::memcpy(buffer + at, &value, sampleBytes);
        }
    }
    *width = size.first;
    *height = size.second;
    *bits = camera.frameBits;
    *channels = 1;
    return 0;
}

uint32_t CancelZORVEXExposingAndReadout(zorvex_handle* handle) {
    return withCamera<uint32_t>(handle, 0, [](FakeCamera&, FakeSdk::Open&) {
        sdk().record("CancelZORVEXExposingAndReadout");
        sdk().cancelRequested = true;
        sdk().cancelled.notify_all();
        return 0u;
    });
}

uint32_t ControlZORVEXTemp(zorvex_handle* handle, double target) {
    return withCamera<uint32_t>(handle, 0, [target](FakeCamera&, FakeSdk::Open&) {
        sdk().record(text("ControlZORVEXTemp %.17g", target));
        return 0u;
    });
}

uint32_t ControlZORVEXGuide(zorvex_handle* handle, uint32_t direction, uint16_t milliseconds) {
    return withCamera<uint32_t>(handle, 0, [=](FakeCamera&, FakeSdk::Open&) {
        sdk().record(text("ControlZORVEXGuide %u %u", direction, unsigned(milliseconds)));
        return 0u;
    });
}

uint32_t SendOrder2ZORVEXCFW(zorvex_handle* handle, char* order, uint32_t length) {
    return withCamera<uint32_t>(handle, 0, [=](FakeCamera&, FakeSdk::Open& state) {
        sdk().record("SendOrder2ZORVEXCFW " + std::string(order, length));
        state.wheelTarget = order[0];
        state.wheelPolls = 0;
        return 0u;
    });
}

uint32_t GetZORVEXCFWStatus(zorvex_handle* handle, char* status) {
    return withCamera<uint32_t>(handle, 0, [status](FakeCamera& camera, FakeSdk::Open& state) {
        sdk().record("GetZORVEXCFWStatus");
        ++state.wheelPolls;
        const bool arrived = camera.wheelArrivesAtPoll > 0 && state.wheelPolls >= camera.wheelArrivesAtPoll;
        status[0] = arrived ? state.wheelTarget : 'M';
        return 0u;
    });
}

uint16_t GetZORVEXType(zorvex_handle* handle) {
    return withCamera<uint16_t>(handle, 0, [](FakeCamera& camera, FakeSdk::Open&) { return camera.type; });
}

uint32_t GetZORVEXFWVersion(zorvex_handle* handle, uint8_t* buffer) {
    return withCamera<uint32_t>(handle, 0, [buffer](FakeCamera& camera, FakeSdk::Open&) {
        sdk().record("GetZORVEXFWVersion");
        if (camera.firmwareResult == 0) std::memcpy(buffer, camera.firmware.data(), camera.firmware.size());
        return camera.firmwareResult;
    });
}

uint32_t GetZORVEXSDKVersion(uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* number) {
    std::lock_guard<std::mutex> guard(sdk().lock);
    *year = sdk().sdkVersion[0];
    *month = sdk().sdkVersion[1];
    *day = sdk().sdkVersion[2];
    *number = sdk().sdkVersion[3];
    return 0;
}

int OutputDebugPrintf(uint32_t level, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(sdk().lock);
    sdk().debugLog.push_back(text("%u ", level) + buffer);
    return length;
}

const char* GetTimeStamp() { return "TS"; }

const x2::SdkApi kApi{
    InitZORVEXResource,   ScanZORVEX,         GetZORVEXId,          OpenZORVEX,
    CloseZORVEX,          InitZORVEX,         SetZORVEXReadMode,    GetZORVEXReadModeName,
    SetZORVEXStreamMode,  SetZORVEXBitsMode,  IsZORVEXControlAvailable, SetZORVEXParam,
    GetZORVEXParam,       GetZORVEXParamMinMaxStep, GetZORVEXChipInfo, GetZORVEXMemLength,
    SetZORVEXBinMode,     SetZORVEXResolution, ExpZORVEXSingleFrame, GetZORVEXSingleFrame,
    CancelZORVEXExposingAndReadout, ControlZORVEXTemp, ControlZORVEXGuide, SendOrder2ZORVEXCFW,
    GetZORVEXCFWStatus,   GetZORVEXType,        GetZORVEXFWVersion, GetZORVEXSDKVersion,  OutputDebugPrintf,
    GetTimeStamp,
};

}  // namespace

uint16_t pixelCode(uint32_t x, uint32_t y, uint32_t bits) {
    if (bits == 8) return uint16_t((x * 7 + y * 13) & 0xFF);
    return uint16_t((y << 8) ^ x ^ 0x8000);
}

FakeSdk& FakeSdk::instance() {
    static FakeSdk* fake = new FakeSdk;
    return *fake;
}

const x2::SdkApi& FakeSdk::api() { return kApi; }

void FakeSdk::reset() {
    std::lock_guard<std::mutex> guard(lock);
    cameras.clear();
    state.clear();
    callLog.clear();
    debugLog.clear();
    sdkVersion = {20, 6, 26, 0};
    initResourceCalls = scanCalls = 0;
    cancelRequested = false;
}

void FakeSdk::add(FakeCamera camera) {
    std::lock_guard<std::mutex> guard(lock);
    cameras.push_back(std::move(camera));
    state.emplace_back();
}

FakeCamera& FakeSdk::camera(size_t index) { return cameras.at(index); }

zorvex_handle* FakeSdk::handleOf(size_t index) const {
    return reinterpret_cast<zorvex_handle*>(uintptr_t(0x1000 + 0x10 * index));
}

int FakeSdk::indexOf(zorvex_handle* handle) const {
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (handleOf(i) == handle) return int(i);
    }
    return -1;
}

bool FakeSdk::isOpen(size_t index) const {
    std::lock_guard<std::mutex> guard(lock);
    return state.at(index).open;
}

void FakeSdk::record(const std::string& call) { callLog.push_back(call); }

std::vector<std::string> FakeSdk::calls() const {
    std::lock_guard<std::mutex> guard(lock);
    return callLog;
}

void FakeSdk::clearCalls() {
    std::lock_guard<std::mutex> guard(lock);
    callLog.clear();
}

std::vector<std::string> FakeSdk::matching(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls()) {
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
}

size_t FakeSdk::count(const std::string& prefix) const { return matching(prefix).size(); }

std::vector<std::string> FakeSdk::logLines() const {
    std::lock_guard<std::mutex> guard(lock);
    return debugLog;
}

bool FakeSdk::logged(const std::string& text) const {
    for (const std::string& line : logLines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace x2test
