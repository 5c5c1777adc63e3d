// Checks and walks the descriptor tables a device reports. A table error
// (the firmware's fault) is any of:
//  - a header of the wrong descriptor type, or shorter than its fixed size;
//  - a total length shorter than the header, or a read that returned fewer
//    bytes than the total promised (checked by the reader);
//  - a descriptor whose length is below 2 (0 included) or runs past the total;
//  - a descriptor of a known kind shorter than its fixed size;
//  - BOS: an entry that is not a device capability, or a capability count
//    other than the header's;
//  - configuration: an endpoint before any interface, a SuperSpeed companion
//    that follows no endpoint, or an interface with another number of
//    endpoints than it declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transport/cyapi/CCyUSBDevice.h"

// Descriptor types and fixed header sizes of the two whole tables.
constexpr uint8_t CY_CONFIGURATION_TYPE = 2;
constexpr uint8_t CY_BOS_TYPE = 15;
constexpr uint16_t CY_CONFIGURATION_HEADER = 9;
constexpr uint16_t CY_BOS_HEADER = 5;

struct CyBosCapabilities {
    std::vector<uint8_t> usb20Extension, superSpeed, containerId;
};

// The whole BOS descriptor (header included); false on a table error.
bool ParseBosDescriptor(const std::vector<uint8_t>& bos, CyBosCapabilities* capabilities);

// The whole configuration descriptor; builds the interfaces (at most 255)
// and their endpoint objects on the driver handle. SuperSpeed companions
// enlarge the endpoints when `companions` (USB 3 devices) and are skipped
// otherwise. False on a table error.
bool ParseConfigurationDescriptor(const std::vector<uint8_t>& bytes, bool companions, HANDLE driver,
                                  CyUsbConfiguration* configuration);

// The text of a string descriptor as UTF-8 (its UTF-16LE characters;
// unpaired surrogates become U+FFFD).
std::string Utf8FromStringDescriptor(const std::vector<uint8_t>& descriptor);
