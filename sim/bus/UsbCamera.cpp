#include "sim/bus/UsbCamera.h"

#include <algorithm>
#include <cstring>

namespace sim {

UsbCamera::UsbCamera(uint16_t vendorId, uint16_t productId) : vendorId_(vendorId), productId_(productId) {}

void UsbCamera::setVendorAnswer(uint8_t request, uint16_t value, uint16_t index, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[Key(request, value, index)] = std::move(bytes);
}

void UsbCamera::setVendorHandler(uint8_t request, VendorHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handler) {
        handlers_[request] = std::make_shared<const VendorHandler>(std::move(handler));
    } else {
        handlers_.erase(request);
    }
}

void UsbCamera::setSerial(std::vector<uint8_t> serial) {
    serial.resize(kSerialLength);
    std::lock_guard<std::mutex> lock(mutex_);
    serial_ = serial;
    answers_[Key(kSerialRequest, kSerialValue, kSerialIndex)] = std::move(serial);
}

std::vector<uint8_t> UsbCamera::serial() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return serial_;
}

std::vector<UsbCamera::OutRequest> UsbCamera::outRequests(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outRequests_.entries(from);
}

size_t UsbCamera::outRequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outRequests_.count();
}

std::vector<uint8_t> UsbCamera::bulkOutData(uint8_t endpoint) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = bulkOut_.find(endpoint);
    return it != bulkOut_.end() ? it->second.entries() : std::vector<uint8_t>();
}

InEndpoint& UsbCamera::addInEndpoint(uint8_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<InEndpoint>& endpoint = inEndpoints_[address];
    if (!endpoint) endpoint = std::make_unique<InEndpoint>(address);
    return *endpoint;
}

InEndpoint* UsbCamera::inEndpoint(uint8_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = inEndpoints_.find(address);
    return it != inEndpoints_.end() ? it->second.get() : nullptr;
}

ControlResult UsbCamera::control(const SetupPacket& setup, uint8_t* data) {
    if (setup.isStandard()) return standardRequest(setup, data);
    if (!setup.isVendor()) return ControlResult::stall();
    std::shared_ptr<const VendorHandler> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!setup.isIn()) {
            outRequests_.add({setup.request, setup.value, setup.index, std::vector<uint8_t>(data, data + setup.length)});
        }
        auto it = handlers_.find(setup.request);
        if (it != handlers_.end()) handler = it->second;
    }
    // Off the lock: a handler may call back into the camera.
    return handler ? (*handler)(setup, data) : vendorRequest(setup, data);
}

void UsbCamera::setDescriptors(UsbDescriptors descriptors) {
    descriptors.ids(vendorId_, productId_);
    for (const UsbDescriptors::Endpoint& e : descriptors.endpoints()) {
        if ((e.address & 0x80) != 0) addInEndpoint(e.address);
    }
    auto held = std::make_shared<const UsbDescriptors>(std::move(descriptors));
    std::lock_guard<std::mutex> lock(mutex_);
    descriptors_ = std::move(held);
}

void UsbCamera::corruptDescriptors(UsbDescriptors::Corruption corruption) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!descriptors_) return;
    UsbDescriptors changed = *descriptors_;
    changed.corrupt(corruption);
    descriptors_ = std::make_shared<const UsbDescriptors>(std::move(changed));
}

std::shared_ptr<const UsbDescriptors> UsbCamera::descriptors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return descriptors_;
}

ControlResult UsbCamera::standardRequest(const SetupPacket& setup, uint8_t* data) {
    std::shared_ptr<const UsbDescriptors> d = descriptors();
    return d ? d->answer(setup, data) : ControlResult::stall();
}

ControlResult UsbCamera::vendorRequest(const SetupPacket& setup, uint8_t* data) {
    if (setup.request == kFirmwareRequest) return ControlResult::stall();
    if (setup.isIn() && setup.length > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = answers_.find(Key(setup.request, setup.value, setup.index));
        size_t n = it != answers_.end() ? std::min<size_t>(it->second.size(), setup.length) : 0;
        if (n > 0) std::memcpy(data, it->second.data(), n);
        std::memset(data + n, 0, setup.length - n);
    }
    return ControlResult::ok(setup.length);
}

bool UsbCamera::bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    KeptRecord<uint8_t>& sink =
        bulkOut_.try_emplace(endpoint, "a bulk OUT endpoint's data", kBulkOutKept, "bytes").first->second;
    sink.add(data, data + length);
    return true;
}

}  // namespace sim
