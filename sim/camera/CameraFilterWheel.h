// A filter wheel plugged into a simulated camera. Orders (request 0xC1) are
// one position character, or a query: "NOW" (position), "MXP" (slot count)
// or "VRS" (version; byte 0 '2' = plugged). The reply to the last query is
// read with 0xC3. A move takes kStepMs of the platform clock per slot
// stepped; while it moves the wheel does not answer "NOW". A camera without
// a wheel answers nothing.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

class CameraFilterWheel {
public:
    static constexpr double kStepMs = 400;

    CameraFilterWheel(bool plugged, uint32_t slots);

    void order(const uint8_t* data, uint32_t length, double nowMs);
    // Fills the reply; false when the wheel does not answer (the request stalls).
    bool reply(uint8_t* data, uint32_t length, double nowMs);

    bool moving(double nowMs) const { return nowMs < arrivesMs_; }
    char position() const { return position_; }

private:
    bool plugged_;
    uint32_t slots_;
    char position_ = '1';
    double arrivesMs_ = 0;
    std::string query_;
};

}  // namespace sim
