// A camera class for the open, control and capture tests. Tests script what
// it answers (availability, ranges, connect, exposure start, the results of
// successive frame reads) and read back what the library called, in order.
// Frame reads may run on the workers' threads, so the script and the call
// list are guarded.
#pragma once

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/win32.h"
#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace capturetest {

// Results of successive frame reads: scripted ones first, then `otherwise`.
struct FrameScript {
    std::deque<uint32_t> next;
    uint32_t otherwise = 0;

    uint32_t take() {
        if (next.empty()) return otherwise;
        const uint32_t r = next.front();
        next.pop_front();
        return r;
    }
    // n failures (ZORVEX_ERROR unless `code`), then good frames.
    void failTimes(uint32_t n, uint32_t code = ZORVEX_ERROR) { next.assign(n, code); }
};

class ScriptCamera : public ZRVBASE {
public:
    // ---- Script ----
    std::map<uint32_t, uint32_t> availability;         // control -> IsChipHasFunction answer (absent: error)
    std::map<uint32_t, std::array<double, 3>> ranges;  // control -> min, max, step (absent: failure)
    std::map<std::string, uint32_t> results;           // operation name -> its answer (absent: 0)
    FrameScript single;
    FrameScript live;
    uint32_t frameWidth = 4, frameHeight = 2, frameBpp = 8, frameChannels = 1;
    uint32_t failPauseMs = 1;      // a failing read takes this long (no spinning)
    uint32_t tickPerFailedRead = 0;  // ms the platform tick jumps on each failed single read (the first: half)
    std::function<void(uint32_t)> onLiveRead;  // called with the number of each live read, before it answers
    std::function<void()> duringStart;         // called inside each exposure and live start
    // The exposure the camera keeps for the one asked; GetChipExposeTime reads it.
    std::function<double(double)> exposureTaken = [](double us) { return us; };

    // ---- What happened ----
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    size_t count(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const std::string& c : calls_) n += c == name || c.rfind(name + " ", 0) == 0;
        return n;
    }
    void clearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    std::vector<uint32_t> singleReadTicks() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return singleTicks_;
    }
    uint32_t singleReads() const { return singleReads_; }
    uint32_t liveReads() const { return liveReads_; }

    // ---- Availability, ranges, connection ----
    uint32_t IsChipHasFunction(uint32_t id) override {
        const auto it = availability.find(id);
        return it == availability.end() ? ZORVEX_ERROR : it->second;
    }
    uint32_t GetControlMinMaxStepValue(uint32_t id, double* min, double* max, double* step) override {
        const auto it = ranges.find(id);
        if (it == ranges.end()) return ZORVEX_ERROR;
        *min = it->second[0];
        *max = it->second[1];
        *step = it->second[2];
        return 0;
    }
    uint32_t ConnectCamera(HANDLE, void**) override { return record("ConnectCamera"); }
    uint32_t DisConnectCamera(void*) override { return record("DisConnectCamera"); }
    uint32_t AllocImageBuffers() override { return record("AllocImageBuffers"); }
    uint32_t InitChipRegs(void*) override { return record("InitChipRegs"); }

    // ---- Exposure and frames ----
    uint32_t BeginSingleExposure(void*) override {
        if (duringStart) duringStart();
        const auto it = results.find("BeginSingleExposure");
        return recordWith("BeginSingleExposure", it == results.end() ? ZORVEX_READ_DIRECTLY : it->second);
    }
    uint32_t BeginLiveExposure(void*) override {
        if (duringStart) duringStart();
        flagquit = 0;
        return record("BeginLiveExposure");
    }
    uint32_t StopLiveExposure(void*) override {
        flagquit = 1;
        return record("StopLiveExposure");
    }
    uint32_t CancelExposing(void*) override {
        flagquit = 1;
        return record("CancelExposing");
    }
    uint32_t CancelExposingAndReadout(void*) override {
        flagquit = 1;
        return record("CancelExposingAndReadout");
    }
    uint32_t SetStreamMode(void*, uint8_t mode) override { return record("SetStreamMode", int(mode)); }
    uint32_t GetSingleFrame(void*, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch, uint8_t* data) override {
        uint32_t result;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            singleTicks_.push_back(timeGetTime());
            result = single.take();
        }
        const uint32_t n = ++singleReads_;
        if (result != 0) return failed(result, failedSingles_++ == 0 ? tickPerFailedRead / 2 : tickPerFailedRead);
        deliver(n, w, h, bpp, ch, data);
        return 0;
    }
    uint32_t GetLiveFrame(void*, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch, uint8_t* data) override {
        uint32_t result;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            result = live.take();
        }
        const uint32_t n = ++liveReads_;
        if (onLiveRead) onLiveRead(n);
        if (result != 0) return failed(result, 0);
        deliver(n, w, h, bpp, ch, data);
        return 0;
    }

    // ---- Routed setters and getters (the control table) ----
    uint32_t SetChipWBRed(void*, double v) override { return record("SetChipWBRed", v); }
    uint32_t SetChipWBBlue(void*, double v) override { return record("SetChipWBBlue", v); }
    uint32_t SetChipWBGreen(void*, double v) override { return record("SetChipWBGreen", v); }
    uint32_t SetChipGain(void*, double v) override { return record("SetChipGain", v); }
    uint32_t SetChipOffset(void*, double v) override { return record("SetChipOffset", v); }
    uint32_t SetChipExposeTime(void*, double v) override {
        camtime = exposureTaken(v);
        return record("SetChipExposeTime", v);
    }
    uint32_t SetChipSpeed(void*, uint32_t v) override { return record("SetChipSpeed", v); }
    uint32_t SetChipBitsMode(void*, uint32_t v) override { return record("SetChipBitsMode", v); }
    uint32_t SetChipUSBTraffic(void*, uint32_t v) override { return record("SetChipUSBTraffic", v); }
    uint32_t DeChipRowNoise(void*, uint32_t v) override { return record("DeChipRowNoise", v); }
    uint32_t SetChipCoolPWM(void*, double v) override { return record("SetChipCoolPWM", v); }
    uint32_t AutoTempControl(void*, double v) override { return record("AutoTempControl", v); }
    uint32_t SendOrder2CFW(void*, char* order, uint32_t length) override {
        std::ostringstream bytes;
        for (uint32_t i = 0; i < length; ++i) bytes << (i ? "," : "") << int(uint8_t(order[i]));
        return record("SendOrder2CFW", bytes.str());
    }
    uint32_t SetGPSOn(void*, uint8_t on) override { return record("SetGPSOn", int(on)); }
    uint32_t SetDDR(void*, double v) override { return record("SetDDR", v); }
    uint32_t SetGuideModeOnOff(void*, double v) override { return record("SetGuideModeOnOff", v); }
    uint32_t SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xs, uint32_t ys) override {
        return record("SetChipResolution", x, y, xs, ys);
    }
    uint32_t SetChipBinMode(void*, uint32_t x, uint32_t y) override { return record("SetChipBinMode", x, y); }
    // Two read modes; the one taken reads back.
    uint32_t SetZORVEXReadMode(void*, uint32_t mode) override {
        if (mode > 1) return ZORVEX_ERROR;
        readMode_ = mode;
        return record("SetZORVEXReadMode", mode);
    }
    uint32_t GetZORVEXReadMode(void*, uint32_t* mode) override {
        *mode = readMode_.load();
        return 0;
    }
    uint32_t GetChipMemoryLength() override { return record("GetChipMemoryLength"); }

    double GetChipWBRed(void*) override { return 2.5; }
    double GetChipWBBlue(void*) override { return 3.5; }
    double GetChipWBGreen(void*) override { return 4.5; }
    double GetChipGain(void*) override { return 6.5; }
    double GetChipOffset(void*) override { return 7.5; }
    double GetChipExposeTime(void*) override { return camtime; }
    double GetChipSpeed(void*) override { return 9.5; }
    double GetChipBitsMode(void*) override { return 10.5; }
    double GetChipUSBTraffic(void*) override { return 12.5; }
    double GetChipCoolTemp(void*) override { return 14.5; }
    double GetChipCoolPWM(void*) override { return 15.5; }
    double GetChipCoolTargetTemp(void*) override { return 18.5; }
    uint32_t GetCFWStatus(void*, char* status) override {
        *status = static_cast<char>(cfwStatus);
        return record("GetCFWStatus");
    }
    uint32_t GetCFWSlotsNum(void*) override { return 44; }
    double GetDDRBufferValue(void*) override { return 48.5; }
    uint32_t GetApproxDDRTarget(void*) override { return 52; }
    uint32_t GetChipHumidity(void*, double* v) override {
        *v = 62.5;
        return ZORVEX_ERROR;  // ignored: the value counts
    }
    uint32_t GetChipPressure(void*, double* v) override {
        *v = 63.5;
        return ZORVEX_ERROR;
    }
    uint8_t cfwStatus = 0xFE;  // -2 as a signed character

private:
    template <class... Args>
    uint32_t record(const std::string& name, Args... args) {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(line.str());
        const auto it = results.find(name);
        return it == results.end() ? 0 : it->second;
    }

    uint32_t recordWith(const std::string& name, uint32_t answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(name);
        return answer;
    }

    uint32_t failed(uint32_t result, uint32_t tickJump) {
        if (tickJump != 0) platform::clock::setTickOffset(platform::clock::tickOffset() + tickJump);
        if (failPauseMs != 0) Sleep(failPauseMs);
        return result;
    }

    // A good frame of the scripted format: every byte of row r is the number
    // of the read plus 16 r.
    void deliver(uint32_t n, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch, uint8_t* data) {
        *w = frameWidth;
        *h = frameHeight;
        *bpp = frameBpp;
        *ch = frameChannels;
        const size_t row = size_t(frameWidth) * frameBpp / 8 * frameChannels;
        for (uint32_t r = 0; r < frameHeight; ++r) {
            std::memset(data + r * row, static_cast<int>((n + 16 * r) & 0xFF), row);
        }
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<uint32_t> singleTicks_;
    std::atomic<uint32_t> singleReads_{0};
    std::atomic<uint32_t> readMode_{0};
    std::atomic<uint32_t> failedSingles_{0};
    std::atomic<uint32_t> liveReads_{0};
};

}  // namespace capturetest
