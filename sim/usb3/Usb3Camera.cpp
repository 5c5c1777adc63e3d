#include "sim/usb3/Usb3Camera.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/usb3/Usb3Wire.h"

namespace sim {
namespace {

constexpr uint16_t kDdrLevelIndex = 4;
constexpr uint16_t kDdrLevelLength = 3;
constexpr uint8_t kModel = 0xCA;
constexpr uint16_t kModelIndex = 8;
// Year (two digits), month, day as the USB 3 controller firmware reports them.
constexpr uint8_t kFirmwareDateReply[3] = {24, 3, 15};
// FPGA registers 200..203 hold its version.
constexpr uint16_t kFpgaVersionRegister = 200;
constexpr uint8_t kFpgaVersion[4] = {0x23, 0x11, 0x07, 0x02};

double now() { return platform::clock::nowMs(); }

}  // namespace

Usb3Camera::Usb3Camera(Usb3CameraConfig config)
    : UsbCamera(0x1618, config.productId),
      config_(std::move(config)),
      cooler_(now()),
      wheel_(config_.filterWheel, config_.wheelSlots) {
    std::copy(std::begin(kFpgaVersion), std::end(kFpgaVersion), regs_.fpga.begin() + kFpgaVersionRegister);
    // A read from an empty DDR ends at once with nothing.
    if (config_.family->fpgaTimed() && config_.family->ddr().present) {
        addInEndpoint(config_.streamEndpoint).setSource([this](InEndpoint& endpoint) {
            bool empty = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                empty = singleMode() && ddrBuffering();
            }
            if (empty) endpoint.pushTransfer({});
        });
    }
    clock_ = std::thread([this] { run(); });
}

std::shared_ptr<Usb3Camera> Usb3Camera::make(Usb3CameraConfig config) {
    const uint8_t stream = config.streamEndpoint;
    auto camera = std::make_shared<Usb3Camera>(std::move(config));
    camera->setDescriptors(UsbDescriptors::usb3().bulkIn(stream).bulkOut(0x01));
    return camera;
}

Usb3Camera::~Usb3Camera() { stopThreads(); }

void Usb3Camera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

Usb3Registers Usb3Camera::registers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regs_;
}

Usb3FrameLayout Usb3Camera::layout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.family->layout(regs_);
}

double Usb3Camera::framePeriodUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.family->framePeriodUs(regs_);
}

uint32_t Usb3Camera::framesMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

uint32_t Usb3Camera::outputResets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return discards_;
}

uint32_t Usb3Camera::framesDropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

uint32_t Usb3Camera::longExposureBlocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longBlocks_;
}

double Usb3Camera::temperature() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cooler_.temperature(now());
}

double Usb3Camera::coolerPower() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cooler_.power(now());
}

bool Usb3Camera::wheelMoving() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wheel_.moving(now());
}

char Usb3Camera::wheelPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wheel_.position();
}

ControlResult Usb3Camera::vendorRequest(const SetupPacket& setup, uint8_t* data) {
    return setup.isIn() ? inRequest(setup, data) : outRequest(setup, data);
}

ControlResult Usb3Camera::outRequest(const SetupPacket& setup, const uint8_t* data) {
    using namespace usb3wire;
    const uint8_t first = setup.length > 0 ? data[0] : 0;
    bool discard = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (setup.request) {
            case kFpgaWrite:
                if (setup.index < regs_.fpga.size()) {
                    const uint8_t before = regs_.fpga[setup.index];
                    regs_.fpga[setup.index] = static_cast<uint8_t>(setup.value);
                    discard = fpgaWritten(setup.index, before);
                    if (config_.family->fpgaTakesShot(regs_, setup.index, before, regs_.fpga[setup.index])) {
                        shotPending_ = restart_ = discard = true;
                    }
                }
                break;
            case kFpgaAuxWrite:
                if (setup.index < regs_.fpgaAux.size()) regs_.fpgaAux[setup.index] = static_cast<uint8_t>(setup.value);
                break;
            case kSensorWrite: {
                const bool asleep = regs_.standby;
                config_.family->sensorWrite(regs_, setup, data);
                discard = !asleep && regs_.standby;
                restart_ = restart_ || (asleep && !regs_.standby);
                break;
            }
            case kSensorBurst: config_.family->sensorBurst(regs_, setup, data); break;
            case kDepth:
                if (config_.family->takesCommandBlocks()) {
                    // A shot's trigger discards what the DDR still holds.
                    if (config_.family->commandBlock(regs_, data, setup.length)) {
                        shotPending_ = true;
                        restart_ = true;
                        discard = true;
                    }
                } else {
                    regs_.depthFlag = first;
                }
                break;
            case kRun:
                if (first == 1 && config_.family->startRestartsFrame()) restart_ = discard = true;
                break;
            case kClock: regs_.clockByte = first; break;
            case kAmplifier: regs_.amplifier = first; break;
            case kLongExposure: ++longBlocks_; break;
            case kCoolerMode: cooler_.setMode(data, setup.length, now()); break;
            case kCoolerTarget: cooler_.setTarget(data, setup.length, now()); break;
            case kWheelOrder: wheel_.order(data, setup.length, now()); break;
            default: break;
        }
        changed_ = true;
    }
    // A sleeping sensor's output buffer is reset: runs not yet sent are gone
    // (and so is the DDR content when the FPGA clears it).
    if (discard) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++discards_;
        if (InEndpoint* endpoint = inEndpoint(config_.streamEndpoint)) endpoint->clear();
    }
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

ControlResult Usb3Camera::inRequest(const SetupPacket& setup, uint8_t* data) {
    using namespace usb3wire;
    const bool own = setup.request == kFpgaRead || setup.request == kCoolerRead || setup.request == kWheelReply ||
                     setup.request == kFirmwareDate || (setup.request == kModel && setup.index == kModelIndex);
    if (!own) return UsbCamera::vendorRequest(setup, data);  // the answer table (serial block)
    std::memset(data, 0, setup.length);
    std::lock_guard<std::mutex> lock(mutex_);
    switch (setup.request) {
        case kFpgaRead:
            if (setup.index == kDdrLevelIndex && setup.length >= kDdrLevelLength) {
                config_.family->putDdrLevel(ddrLevelLocked(), data, setup.length);
                break;
            }
            if (setup.length >= 1 && setup.index < regs_.fpga.size()) {
                data[0] = setup.value == 1 ? regs_.fpgaAux[setup.index] : regs_.fpga[setup.index];
            }
            break;
        case kCoolerRead:
            if (config_.cooler) cooler_.read(data, setup.length, now());
            break;
        case kWheelReply:
            if (!wheel_.reply(data, setup.length, now())) return ControlResult::stall();
            break;
        case kModel:
            if (setup.length >= 2) {
                data[0] = config_.subModel;
                data[1] = config_.colour;
            }
            break;
        case kFirmwareDate:
            std::memcpy(data, kFirmwareDateReply, setup.length < 3 ? setup.length : 3);
            break;
        default:
            break;
    }
    return ControlResult::ok(setup.length);
}

}  // namespace sim
