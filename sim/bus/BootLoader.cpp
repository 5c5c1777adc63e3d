#include "sim/bus/BootLoader.h"

#include <cstring>

#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/CyUsbWire.h"

namespace sim {
namespace {

constexpr uint8_t kRamRequest = 0xA0;
constexpr uint8_t kEepromWrite = 0xBA;
constexpr uint8_t kEepromRead = 0xBB;
constexpr uint8_t kSpiWrite = 0xC2;
constexpr uint8_t kSpiErase = 0xC4;

uint32_t ramAddress(const SetupPacket& setup) { return uint32_t(setup.index) << 16 | setup.value; }
// Each device select addresses its own 64 KiB.
uint64_t eepromAddress(uint16_t deviceSelect, uint16_t address) { return uint64_t(deviceSelect) << 16 | address; }

}  // namespace

BootLoader::BootLoader(uint16_t vendorId, uint16_t productId, std::shared_ptr<UsbCamera> camera)
    : UsbCamera(vendorId, productId), camera_(std::move(camera)) {
    setDescriptors(UsbDescriptors::usb3().strings("ZORVEX", "Boot Loader", "0000000000000000"));
}

std::shared_ptr<SimDevice> BootLoader::plug(const std::shared_ptr<BootLoader>& loader) {
    if (!loader) return nullptr;
    auto device = std::make_shared<CyUsbDriver>("boot loader", loader);
    {
        std::lock_guard<std::mutex> lock(loader->mutex_);
        loader->device_ = device;
    }
    return SimBus::instance().plug(cywire::kInterfaceClass, device).empty() ? nullptr : device;
}

void BootLoader::setErasePolls(uint32_t busyPolls) {
    std::lock_guard<std::mutex> lock(mutex_);
    erasePolls_ = busyPolls;
}

void BootLoader::alterRamReadBacks(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    alteredReads_ = count;
}

void BootLoader::setEraseStall(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    eraseStall_ = on;
}

std::vector<uint8_t> BootLoader::ram(uint32_t address, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ram_.read(address, length);
}

std::vector<uint8_t> BootLoader::eeprom(uint16_t deviceSelect, uint16_t address, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return eeprom_.read(eepromAddress(deviceSelect, address), length);
}

std::vector<uint8_t> BootLoader::flash(uint32_t address, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_.read(address, length);
}

std::optional<uint32_t> BootLoader::entryAddress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry_;
}

std::shared_ptr<SimDevice> BootLoader::cameraDevice() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cameraDevice_;
}

ControlResult BootLoader::vendorRequest(const SetupPacket& setup, uint8_t* data) {
    const bool in = setup.isIn();
    // OUT requests take their whole data stage.
    const ControlResult done = ControlResult::ok(setup.length);
    switch (setup.request) {
        case kRamRequest: return ramRequest(setup, data);
        case kSpiErase: return eraseRequest(setup, data);
        case kEepromWrite:
        case kEepromRead: {
            if (in != (setup.request == kEepromRead)) return ControlResult::stall();
            std::lock_guard<std::mutex> lock(mutex_);
            const uint64_t at = eepromAddress(setup.value, setup.index);
            in ? eeprom_.read(at, data, setup.length) : eeprom_.write(at, data, setup.length);
            return done;
        }
        case kSpiWrite: {
            if (in || setup.length > kMaxTransfer) return ControlResult::stall();
            std::lock_guard<std::mutex> lock(mutex_);
            flash_.write(uint64_t(setup.index) * kSpiPage, data, setup.length);
            return done;
        }
        default: return UsbCamera::vendorRequest(setup, data);
    }
}

ControlResult BootLoader::ramRequest(const SetupPacket& setup, uint8_t* data) {
    if (setup.length > kMaxTransfer) return ControlResult::stall();
    const uint32_t address = ramAddress(setup);
    std::lock_guard<std::mutex> lock(mutex_);
    if (setup.isIn()) {
        ram_.read(address, data, setup.length);
        if (alteredReads_ > 0 && setup.length > 0) {
            --alteredReads_;
            data[0] ^= 0xFF;
        }
    } else if (setup.length > 0) {
        ram_.write(address, data, setup.length);
    } else if (!entry_) {
        // The jump. The controller restarts on the device's own thread; this
        // request's answer is settled already, and the driver completes it
        // whatever becomes of the device. The task keeps the device (and so
        // this function) alive until it has run.
        entry_ = address;
        if (auto device = device_.lock()) device->worker().post([this, device] { becomeCamera(); });
    }
    return ControlResult::ok(setup.length);
}

ControlResult BootLoader::eraseRequest(const SetupPacket& setup, uint8_t* data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!setup.isIn()) {
        if (eraseStall_ || setup.value != 1) return ControlResult::stall();
        flash_.clear(uint64_t(setup.index) * kSpiSector, kSpiSector);
        busyLeft_ = erasePolls_;
        return ControlResult::ok(setup.length);
    }
    if (setup.length > 0) {
        std::memset(data, 0, setup.length);
        data[0] = busyLeft_ > 0 ? 1 : 0;
        if (busyLeft_ > 0 && busyLeft_ != kBusyForever) --busyLeft_;
    }
    return ControlResult::ok(setup.length);
}

void BootLoader::becomeCamera() {
    std::shared_ptr<SimDevice> boot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        boot = device_.lock();
    }
    if (boot) boot->unplug();
    std::shared_ptr<CyUsbDriver> camera = CyUsbDriver::plug("camera", camera_);
    std::lock_guard<std::mutex> lock(mutex_);
    cameraDevice_ = std::move(camera);
}

}  // namespace sim
