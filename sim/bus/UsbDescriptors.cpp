#include "sim/bus/UsbDescriptors.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kInterfaceType = 4;
constexpr uint8_t kEndpointType = 5;
constexpr uint8_t kCapabilityType = 0x10;
constexpr uint8_t kCompanionType = 0x30;
constexpr uint8_t kUsb20Extension = 2;
constexpr uint8_t kSuperSpeedCapability = 3;
constexpr uint8_t kContainerIdCapability = 4;
constexpr size_t kConfigurationHeader = 9;
constexpr size_t kBosHeader = 5;
// A descriptor the corruption switches claim beyond what is sent.
constexpr uint16_t kMissingBytes = 8;

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        uint8_t lead = byte(i);
        size_t extra = lead < 0x80 ? 0 : lead >= 0xF8 ? 4 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 4;
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = extra < 4 && i + extra < text.size();
        for (size_t k = 1; valid && k <= extra; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            c = c << 6 | (byte(i + k) & 0x3F);
        }
        points.push_back(valid ? c : 0xFFFD);
        i += valid ? extra + 1 : 1;
    }
    return points;
}

// A string descriptor: UTF-16LE of the text, cut to the 126 code units that fit.
Bytes stringDescriptor(const std::string& text) {
    Bytes b{0, UsbDescriptors::kStringType};
    for (uint32_t c : codePoints(text)) {
        size_t units = c >= 0x10000 ? 2 : 1;
        if (b.size() + 2 * units > 254) break;
        if (units == 1) {
            put16(b, static_cast<uint16_t>(c));
        } else {
            put16(b, static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put16(b, static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    b[0] = static_cast<uint8_t>(b.size());
    return b;
}

}  // namespace

UsbDescriptors::UsbDescriptors(bool superSpeed) : superSpeed_(superSpeed) {}

UsbDescriptors UsbDescriptors::usb3() { return UsbDescriptors(true); }
UsbDescriptors UsbDescriptors::usb2() { return UsbDescriptors(false); }

UsbDescriptors& UsbDescriptors::ids(uint16_t vendorId, uint16_t productId) {
    vendorId_ = vendorId;
    productId_ = productId;
    return *this;
}

UsbDescriptors& UsbDescriptors::strings(std::string manufacturer, std::string product, std::string serial) {
    manufacturer_ = std::move(manufacturer);
    product_ = std::move(product);
    serial_ = std::move(serial);
    return *this;
}

UsbDescriptors& UsbDescriptors::bulkIn(uint8_t address) {
    return endpoint({static_cast<uint8_t>(address | 0x80), EndpointType::Bulk,
                     static_cast<uint16_t>(superSpeed_ ? 1024 : 512), 0, static_cast<uint8_t>(superSpeed_ ? 15 : 0)});
}

UsbDescriptors& UsbDescriptors::bulkOut(uint8_t address) {
    return endpoint({static_cast<uint8_t>(address & 0x7F), EndpointType::Bulk,
                     static_cast<uint16_t>(superSpeed_ ? 1024 : 512), 0, static_cast<uint8_t>(superSpeed_ ? 15 : 0)});
}

UsbDescriptors& UsbDescriptors::interruptIn(uint8_t address, uint16_t maxPacketSize, uint8_t interval) {
    return endpoint({static_cast<uint8_t>(address | 0x80), EndpointType::Interrupt, maxPacketSize, interval, 0});
}

UsbDescriptors& UsbDescriptors::isochronousIn(uint8_t address, uint16_t maxPacketSize, uint8_t interval) {
    return endpoint({static_cast<uint8_t>(address | 0x80), EndpointType::Isochronous, maxPacketSize, interval, 0});
}

UsbDescriptors& UsbDescriptors::endpoint(const Endpoint& e) {
    endpoints_.push_back(e);
    return *this;
}

UsbDescriptors& UsbDescriptors::containerId(bool present) {
    containerId_ = present;
    return *this;
}

UsbDescriptors& UsbDescriptors::corrupt(Corruption corruption) {
    corruption_ = corruption;
    return *this;
}

Bytes UsbDescriptors::device() const {
    Bytes b{18, kDeviceType};
    put16(b, superSpeed_ ? 0x0300 : 0x0200);
    b.insert(b.end(), {0, 0, 0});       // class, subclass, protocol: per interface
    b.push_back(superSpeed_ ? 9 : 64);  // bMaxPacketSize0 (USB 3: a power of two)
    put16(b, vendorId_);
    put16(b, productId_);
    put16(b, 0x0100);                 // bcdDevice
    b.insert(b.end(), {1, 2, 3, 1});  // string indices, one configuration
    return b;
}

Bytes UsbDescriptors::configuration() const {
    Bytes b{kConfigurationHeader, kConfigurationType, 0, 0, 1, 1, 0, 0x80,
            static_cast<uint8_t>(superSpeed_ ? 0x70 : 0xFA)};
    b.insert(b.end(), {9, kInterfaceType, 0, 0, static_cast<uint8_t>(endpoints_.size()), 0xFF, 0, 0, 0});
    size_t last = kConfigurationHeader;  // offset of the last descriptor
    for (const Endpoint& e : endpoints_) {
        last = b.size();
        b.insert(b.end(), {7, kEndpointType, e.address, static_cast<uint8_t>(e.type)});
        put16(b, e.maxPacketSize);
        b.push_back(e.interval);
        if (!superSpeed_) continue;
        last = b.size();
        b.insert(b.end(), {6, kCompanionType, e.burst, 0});
        bool periodic = e.type != EndpointType::Bulk;
        put16(b, static_cast<uint16_t>(periodic ? e.maxPacketSize * (e.burst + 1u) : 0));
    }
    uint16_t total = static_cast<uint16_t>(b.size());
    switch (corruption_) {
        case Corruption::ConfigType: b[1] = 7; break;
        case Corruption::ConfigZeroLength: b[kConfigurationHeader + (endpoints_.empty() ? 0 : 9)] = 0; break;
        case Corruption::ConfigOverrun: b[last] = static_cast<uint8_t>(b[last] + 4); break;
        case Corruption::ConfigShortTotal: total = 5; break;
        case Corruption::ConfigTruncated: total = static_cast<uint16_t>(total + kMissingBytes); break;
        default: break;
    }
    set16(b, 2, total);
    return b;
}

Bytes UsbDescriptors::bos() const {
    if (!superSpeed_) return {};
    Bytes b{kBosHeader, kBosType, 0, 0, static_cast<uint8_t>(containerId_ ? 3 : 2)};
    // USB 2.0 extension: link power management.
    b.insert(b.end(), {7, kCapabilityType, kUsb20Extension, 0x06, 0, 0, 0});
    size_t last = b.size();
    // SuperSpeed: full, high and SuperSpeed supported, full speed and up functional.
    b.insert(b.end(), {10, kCapabilityType, kSuperSpeedCapability, 0, 0x0E, 0, 1, 0x0A, 0xFF, 0x07});
    if (containerId_) {
        last = b.size();
        b.insert(b.end(), {20, kCapabilityType, kContainerIdCapability, 0});
        for (uint8_t i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(0xC0 + i));
    }
    uint16_t total = static_cast<uint16_t>(b.size());
    switch (corruption_) {
        case Corruption::BosType: b[1] = 0x0E; break;
        case Corruption::BosZeroLength: b[kBosHeader + 7] = 0; break;
        case Corruption::BosOverrun: b[last] = static_cast<uint8_t>(b[last] + 4); break;
        case Corruption::BosShortTotal: total = 3; break;
        case Corruption::BosTruncated: total = static_cast<uint16_t>(total + kMissingBytes); break;
        default: break;
    }
    set16(b, 2, total);
    return b;
}

Bytes UsbDescriptors::string(uint8_t index) const {
    switch (index) {
        case 0: return {4, kStringType, kEnglishUs & 0xFF, kEnglishUs >> 8};
        case 1: return stringDescriptor(manufacturer_);
        case 2: return stringDescriptor(product_);
        case 3: return stringDescriptor(serial_);
        default: return {};
    }
}

ControlResult UsbDescriptors::answer(const SetupPacket& setup, uint8_t* data) const {
    if (setup.requestType != 0x80 || setup.request != kGetDescriptor) return ControlResult::stall();
    uint8_t type = static_cast<uint8_t>(setup.value >> 8);
    uint8_t index = static_cast<uint8_t>(setup.value);
    Bytes d;
    switch (type) {
        case kDeviceType: d = index == 0 ? device() : Bytes(); break;
        case kConfigurationType: d = index == 0 ? configuration() : Bytes(); break;
        case kStringType: d = string(index); break;
        case kBosType: d = index == 0 ? bos() : Bytes(); break;
        default: break;
    }
    if (d.empty()) return ControlResult::stall();
    size_t n = std::min<size_t>(d.size(), setup.length);
    if (n > 0) std::memcpy(data, d.data(), n);
    return ControlResult::ok(static_cast<uint32_t>(n));
}

}  // namespace sim
