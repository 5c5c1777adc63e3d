// A scripted stand-in for the library's exports behind the adapter's API
// table: cameras described by the test, every call recorded, frames whose
// samples encode their sensor coordinates.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "x2plugin/SdkApi.h"

namespace x2test {

// Sample value of sensor pixel (x, y) in frames of `bits` bits.
uint16_t pixelCode(uint32_t x, uint32_t y, uint32_t bits);

struct FakeCamera {
    std::string id;
    uint16_t type = 4069;         // GetZORVEXType (a USB3 camera's)
    std::set<uint32_t> controls;  // available
    uint32_t bayer = 0xFFFFFFFFu;      // the availability answer for the Bayer type
    uint32_t width = 64;
    uint32_t height = 48;
    double pixelWidth = 3.76;
    double pixelHeight = 2.9;
    uint32_t bitsPerPixel = 16;
    std::optional<uint32_t> memLength;  // unset: (width + 100) x (height + 100) x 2
    std::vector<std::string> readModes{"STANDARD MODE"};
    std::map<uint32_t, std::array<double, 3>> ranges;  // min, max, step
    std::map<uint32_t, double> values;                 // what GetZORVEXParam answers
    std::array<uint8_t, 3> firmware{0x96, 3, 0};
    // Answers.
    bool opens = true;
    uint16_t readModeResult = 0;
    uint32_t streamModeResult = 0;
    uint32_t initResult = 0;
    uint32_t exposeResult = 0;
    uint32_t frameResult = 0;
    uint32_t firmwareResult = 0;
    // Frames: bits and, when set, a size other than the region asked for.
    uint32_t frameBits = 16;
    std::optional<std::pair<uint32_t, uint32_t>> frameSize;
    bool holdFrameUntilCancel = false;
    // Filter wheel: the status reports the ordered position from this poll
    // on (1 = the first); 0 never.
    int wheelArrivesAtPoll = 1;
};

class FakeSdk {
public:
    static FakeSdk& instance();
    static const x2::SdkApi& api();

    void reset();
    void add(FakeCamera camera);
    FakeCamera& camera(size_t index);
    zorvex_handle* handleOf(size_t index) const;
    bool isOpen(size_t index) const;

    std::vector<std::string> calls() const;
    void clearCalls();
    size_t count(const std::string& prefix) const;            // calls starting with prefix
    std::vector<std::string> matching(const std::string& prefix) const;
    std::vector<std::string> logLines() const;
    bool logged(const std::string& text) const;  // some log line contains it

    std::array<uint32_t, 4> sdkVersion{20, 6, 26, 0};
    int initResourceCalls = 0;
    int scanCalls = 0;

    // State of the fake library (guarded by lock).
    struct Open {
        bool open = false;
        uint32_t bin = 1;
        uint32_t x = 0, y = 0, width = 0, height = 0;
        char wheelTarget = 0;
        int wheelPolls = 0;
    };
    mutable std::mutex lock;
    std::condition_variable cancelled;
    bool cancelRequested = false;
    std::vector<FakeCamera> cameras;
    std::vector<Open> state;
    std::vector<std::string> callLog;
    std::vector<std::string> debugLog;

    // Index of the camera behind a handle, or -1.
    int indexOf(zorvex_handle* handle) const;
    void record(const std::string& call);
};

}  // namespace x2test
