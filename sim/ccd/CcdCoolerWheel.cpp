#include "sim/ccd/CcdCoolerWheel.h"

#include "platform/Clock.h"
#include "sim/camera/CoolerStatus.h"

namespace sim {

CcdCoolerWheel::CcdCoolerWheel(uint32_t wheelSlots) : cooler_(platform::clock::nowMs()), wheel_(true, wheelSlots) {}

void CcdCoolerWheel::drive(uint8_t pwm) {
    std::lock_guard<std::mutex> lock(mutex_);
    cooler_.drive(pwm, platform::clock::nowMs());
}

void CcdCoolerWheel::regulate(double degrees) {
    std::lock_guard<std::mutex> lock(mutex_);
    cooler_.regulate(degrees, platform::clock::nowMs());
}

void CcdCoolerWheel::turnTo(uint32_t index) {
    const uint8_t slot = static_cast<uint8_t>('1' + index);
    std::lock_guard<std::mutex> lock(mutex_);
    wheel_.order(&slot, 1, platform::clock::nowMs());
}

double CcdCoolerWheel::temperature() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cooler_.temperature(platform::clock::nowMs());
}

bool CcdCoolerWheel::wheelMoving() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wheel_.moving(platform::clock::nowMs());
}

char CcdCoolerWheel::wheelPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wheel_.position();
}

void CcdCoolerWheel::putStatus(std::vector<uint8_t>& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    putCoolerStatus(status, cooler_, wheel_, platform::clock::nowMs());
}

}  // namespace sim
