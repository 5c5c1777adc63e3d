// The standard descriptors of a simulated USB device: device, strings, one
// configuration with one interface, and the BOS of a USB 3 device. Families
// describe their endpoints one line each, in descriptor order:
//
//   UsbDescriptors::usb3().bulkIn(0x81).bulkOut(0x01).interruptIn(0x82)
//
// The first bulk-IN endpoint is the camera's streaming endpoint. A USB 3 set
// follows every endpoint with a SuperSpeed companion (bulk: 1024 bytes,
// burst 15, so 16384 bytes per packet burst).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/bus/UsbFunction.h"

namespace sim {

class UsbDescriptors {
public:
    enum class EndpointType : uint8_t { Isochronous = 1, Bulk = 2, Interrupt = 3 };
    struct Endpoint {
        uint8_t address;  // bit 7 = IN
        EndpointType type;
        uint16_t maxPacketSize;  // wMaxPacketSize
        uint8_t interval;
        uint8_t burst;  // SuperSpeed companion bMaxBurst (USB 3 only)
    };

    // Table errors a test switches on, each breaking one rule the host checks.
    enum class Corruption {
        None,
        BosType,           // the BOS header's descriptor type is not 15
        BosZeroLength,     // a capability of length 0
        BosOverrun,        // the last capability runs past wTotalLength
        BosShortTotal,     // wTotalLength shorter than the 5-byte header
        BosTruncated,      // wTotalLength promises more than the device sends
        ConfigType,        // the configuration header's type is not 2
        ConfigZeroLength,  // an endpoint descriptor of length 0
        ConfigOverrun,     // the last descriptor runs past wTotalLength
        ConfigShortTotal,  // wTotalLength shorter than the 9-byte header
        ConfigTruncated,   // wTotalLength promises more than the device sends
    };

    static constexpr uint8_t kGetDescriptor = 6;
    static constexpr uint8_t kDeviceType = 1;
    static constexpr uint8_t kConfigurationType = 2;
    static constexpr uint8_t kStringType = 3;
    static constexpr uint8_t kBosType = 15;
    static constexpr uint16_t kEnglishUs = 0x0409;

    // bcdUSB 0x0300, bMaxPacketSize0 9 (2^9), with a BOS.
    static UsbDescriptors usb3();
    // bcdUSB 0x0200, bMaxPacketSize0 64, no BOS.
    static UsbDescriptors usb2();

    UsbDescriptors& ids(uint16_t vendorId, uint16_t productId);
    UsbDescriptors& strings(std::string manufacturer, std::string product, std::string serial);
    UsbDescriptors& bulkIn(uint8_t address);
    UsbDescriptors& bulkOut(uint8_t address);
    UsbDescriptors& interruptIn(uint8_t address, uint16_t maxPacketSize = 64, uint8_t interval = 1);
    UsbDescriptors& isochronousIn(uint8_t address, uint16_t maxPacketSize, uint8_t interval = 1);
    UsbDescriptors& endpoint(const Endpoint& endpoint);
    // The BOS also carries a container-id capability (USB 3 only).
    UsbDescriptors& containerId(bool present = true);
    UsbDescriptors& corrupt(Corruption corruption);

    bool superSpeed() const { return superSpeed_; }
    uint16_t vendorId() const { return vendorId_; }
    uint16_t productId() const { return productId_; }
    const std::vector<Endpoint>& endpoints() const { return endpoints_; }

    std::vector<uint8_t> device() const;
    std::vector<uint8_t> configuration() const;
    // Empty for a USB 2 device.
    std::vector<uint8_t> bos() const;
    // Index 0 is the language list; empty for an index without a string.
    std::vector<uint8_t> string(uint8_t index) const;

    // Answers a standard GET_DESCRIPTOR with min(wLength, descriptor length)
    // bytes; stalls every other request and unknown descriptors.
    ControlResult answer(const SetupPacket& setup, uint8_t* data) const;

private:
    explicit UsbDescriptors(bool superSpeed);

    bool superSpeed_;
    uint16_t vendorId_ = 0;
    uint16_t productId_ = 0;
    std::string manufacturer_ = "ZORVEX";
    std::string product_ = "USB Camera";
    std::string serial_ = "0000000000000001";
    std::vector<Endpoint> endpoints_;
    bool containerId_ = false;
    Corruption corruption_ = Corruption::None;
};

}  // namespace sim
