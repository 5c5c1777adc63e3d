#include "transport/cyapi/CyDescriptorParser.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kInterfaceType = 4;
constexpr uint8_t kEndpointType = 5;
constexpr uint8_t kCapabilityType = 0x10;
constexpr uint8_t kCompanionType = 0x30;
constexpr size_t kCapabilityHeader = 3;
constexpr size_t kInterfaceLength = 9;
constexpr size_t kMaxInterfaces = 255;

struct CapabilityRule {
    uint8_t type;
    size_t length;  // at least
    Bytes CyBosCapabilities::*field;
};
constexpr CapabilityRule kCapabilities[] = {
    {2, 7, &CyBosCapabilities::usb20Extension},
    {3, 10, &CyBosCapabilities::superSpeed},
    {4, 20, &CyBosCapabilities::containerId},
};

// The length of the descriptor at `pos`, when it is at least 2 and ends
// inside the table.
bool descriptorAt(const Bytes& b, size_t pos, size_t* length) {
    if (b.size() - pos < 2) return false;
    *length = b[pos];
    return *length >= 2 && *length <= b.size() - pos;
}

// A table's header: its type, fixed size and a total equal to what was read.
bool headerFits(const Bytes& b, uint8_t type, size_t headerSize) {
    if (b.size() < headerSize || b[0] < headerSize || b[1] != type) return false;
    size_t total = b[2] | b[3] << 8;
    return total == b.size() && b[0] <= total;
}

std::unique_ptr<CCyUSBEndPoint> makeEndpoint(HANDLE driver, const UsbEndpointDescriptor& d,
                                             const UsbSuperSpeedCompanionDescriptor* companion) {
    switch (d.bmAttributes & 3) {
        case 1: return std::make_unique<CCyIsocEndPoint>(driver, &d, companion);
        case 2: return std::make_unique<CCyBulkEndPoint>(driver, &d, companion);
        case 3: return std::make_unique<CCyInterruptEndPoint>(driver, &d, companion);
        default: return nullptr;  // a control endpoint inside an interface is not used
    }
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool ParseBosDescriptor(const Bytes& b, CyBosCapabilities* capabilities) {
    if (!headerFits(b, CY_BOS_TYPE, CY_BOS_HEADER)) return false;
    CyBosCapabilities found;
    size_t count = 0;
    for (size_t pos = b[0], length = 0; pos < b.size(); pos += length, ++count) {
        if (!descriptorAt(b, pos, &length) || length < kCapabilityHeader || b[pos + 1] != kCapabilityType) {
            return false;
        }
        for (const CapabilityRule& rule : kCapabilities) {
            if (b[pos + 2] != rule.type) continue;
            if (length < rule.length) return false;
            (found.*rule.field).assign(b.begin() + pos, b.begin() + pos + length);
        }
    }
    if (count != b[4]) return false;
    *capabilities = std::move(found);
    return true;
}

bool ParseConfigurationDescriptor(const Bytes& b, bool companions, HANDLE driver,
                                  CyUsbConfiguration* configuration) {
    if (!headerFits(b, CY_CONFIGURATION_TYPE, CY_CONFIGURATION_HEADER)) return false;
    CyUsbConfiguration config;
    config.value = b[5];
    config.attributes = b[7];
    config.maxPower = b[8];
    bool inInterface = false;
    CyUsbInterface* current = nullptr;  // null past the interfaces taken
    size_t declared = 0, found = 0;
    for (size_t pos = b[0], length = 0; pos < b.size(); pos += length) {
        if (!descriptorAt(b, pos, &length)) return false;
        const uint8_t type = b[pos + 1];
        if (type == kInterfaceType) {
            if (length < kInterfaceLength || (inInterface && found != declared)) return false;
            inInterface = true;
            declared = b[pos + 4];
            found = 0;
            current = nullptr;
            if (config.interfaces.size() < kMaxInterfaces) {
                current = &config.interfaces.emplace_back();
                current->number = b[pos + 2];
                current->alternateSetting = b[pos + 3];
                current->interfaceClass = b[pos + 5];
                current->interfaceSubClass = b[pos + 6];
                current->interfaceProtocol = b[pos + 7];
            }
        } else if (type == kEndpointType) {
            if (length < sizeof(UsbEndpointDescriptor) || !inInterface) return false;
            UsbEndpointDescriptor endpoint;
            std::memcpy(&endpoint, &b[pos], sizeof endpoint);
            UsbSuperSpeedCompanionDescriptor companion;
            bool hasCompanion = false;
            size_t next = pos + length, companionLength = 0;
            if (b.size() - next >= 2 && b[next + 1] == kCompanionType) {
                if (!descriptorAt(b, next, &companionLength) || companionLength < sizeof companion) return false;
                std::memcpy(&companion, &b[next], sizeof companion);
                hasCompanion = companions;
                length += companionLength;
            }
            ++found;
            if (current == nullptr) continue;
            std::unique_ptr<CCyUSBEndPoint> made = makeEndpoint(driver, endpoint, hasCompanion ? &companion : nullptr);
            if (made) current->endpoints.push_back(std::move(made));
        } else if (type == kCompanionType) {
            return false;  // a companion that follows no endpoint
        }
    }
    if (inInterface && found != declared) return false;
    *configuration = std::move(config);
    return true;
}

std::string Utf8FromStringDescriptor(const Bytes& d) {
    const size_t end = d.empty() ? 0 : std::min<size_t>(d.size(), d[0]);
    std::string text;
    for (size_t i = 2; i + 1 < end; i += 2) {
        uint32_t c = d[i] | d[i + 1] << 8;
        if (c >= 0xD800 && c < 0xE000) {
            uint32_t low = i + 3 < end ? (d[i + 2] | d[i + 3] << 8) : 0;
            if (c < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        }
        appendUtf8(text, c);
    }
    return text;
}
