// A camera class for the base-class tests: it offers the controls a test
// names and records every call of the setters the shared set-up sends,
// answering what the test scripted for each.
#pragma once

#include <set>

#include "sdk/ZRVBASE.h"
#include "tests/support/CallRecorder.h"
#include "zorvex.h"

namespace zrvbasetest {

class TestCamera : public ZRVBASE, public test::CallRecorder {
public:
    std::set<uint32_t> available;  // controls IsChipHasFunction answers 0 for

    uint32_t IsChipHasFunction(uint32_t controlId) override {
        return available.count(controlId) != 0 ? 0 : ZORVEX_ERROR;
    }
    uint32_t SetChipSpeed(void*, uint32_t v) override { return record("SetChipSpeed", v); }
    uint32_t SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xs, uint32_t ys) override {
        return record("SetChipResolution", x, y, xs, ys);
    }
    uint32_t SetChipUSBTraffic(void*, uint32_t v) override { return record("SetChipUSBTraffic", v); }
    uint32_t SetChipGain(void*, double v) override { return record("SetChipGain", v); }
    uint32_t SetChipOffset(void*, double v) override { return record("SetChipOffset", v); }
    uint32_t SetChipBitsMode(void*, uint32_t v) override { return record("SetChipBitsMode", v); }
    uint32_t SetChipExposeTime(void*, double v) override { return record("SetChipExposeTime", v); }
};

}  // namespace zrvbasetest
