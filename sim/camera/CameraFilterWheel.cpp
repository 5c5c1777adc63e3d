#include "sim/camera/CameraFilterWheel.h"

#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kVersionReplyLength = 8;
constexpr char kPluggedVersion = '2';

}  // namespace

CameraFilterWheel::CameraFilterWheel(bool plugged, uint32_t slots) : plugged_(plugged), slots_(slots) {}

void CameraFilterWheel::order(const uint8_t* data, uint32_t length, double nowMs) {
    if (!plugged_ || data == nullptr) return;
    if (length == 3) {
        query_.assign(reinterpret_cast<const char*>(data), 3);
        return;
    }
    if (length != 1) return;
    const char target = static_cast<char>(data[0]);
    if (target < '1' || target > static_cast<char>('0' + slots_) || moving(nowMs)) return;
    arrivesMs_ = nowMs + kStepMs * std::abs(target - position_);
    position_ = target;
}

bool CameraFilterWheel::reply(uint8_t* data, uint32_t length, double nowMs) {
    if (!plugged_ || length == 0) return false;
    std::memset(data, 0, length);
    if (query_ == "NOW") {
        if (moving(nowMs)) return false;
        data[0] = static_cast<uint8_t>(position_);
    } else if (query_ == "MXP") {
        data[0] = static_cast<uint8_t>('0' + slots_);
    } else if (query_ == "VRS") {
        const char version[kVersionReplyLength] = {kPluggedVersion, '.', '0', '1', 0, 0, 0, 0};
        std::memcpy(data, version, length < kVersionReplyLength ? length : kVersionReplyLength);
    } else {
        return false;
    }
    return true;
}

}  // namespace sim
