// A USB3 class of the tests only: it offers the controls a test names and
// records the class-specific setters the shared operations call, answering
// what the test scripted for each; everything else is the base's.
#pragma once

#include <set>

#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "tests/support/CallRecorder.h"

namespace usb3test {

class PlainCamera : public ZRVG3COOLBASE, public test::CallRecorder {
public:
    std::set<uint32_t> offered;

    PlainCamera() {
        camx = ccdimagew = 1920;
        camy = ccdimageh = 1200;
        chipoutputbits = 16;
        bulkinep = 0x81;
    }

    uint32_t IsChipHasFunction(uint32_t controlId) override { return offered.count(controlId) != 0 ? 0 : 0xFFFFFFFFu; }
    uint32_t SetChipGain(void*, double v) override { return record("SetChipGain", v); }
    uint32_t SetChipOffset(void*, double v) override { return record("SetChipOffset", v); }
    uint32_t SetChipExposeTime(void*, double v) override { return record("SetChipExposeTime", v); }
    uint32_t SetChipBitsMode(void*, uint32_t v) override { return record("SetChipBitsMode", v); }
};

}  // namespace usb3test
