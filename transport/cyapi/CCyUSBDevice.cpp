#include "transport/cyapi/CCyUSBDevice.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "transport/DeviceInterfacePath.h"
#include "transport/cyapi/CyDescriptorParser.h"
#include "transport/cyapi/CyDriverCall.h"

namespace {

constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kDeviceType = 1;
constexpr uint8_t kStringType = 3;
constexpr uint16_t kDeviceLength = 18;
constexpr uint32_t kDescriptorTimeoutSeconds = 5;
constexpr uint16_t kEnglishUs = 0x0409;
constexpr uint16_t kUsb3 = 0x0300;
constexpr DWORD kNameSize = 256;
constexpr uint8_t kMaxDevices = 255;

uint16_t word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

void logFailure(const char* function, const char* text) { ZLOG("ZORVEX|CCyUSBDevice|%s|%s", function, text); }

}  // namespace

CCyUSBDevice::CCyUSBDevice(HWND window, const GUID& guid, bool open) : interfaceClass(guid), window_(window) {
    if (window_ != nullptr) interfaceNotification_ = RegisterDeviceNotificationA(window_, &interfaceClass, 0);
    if (open) Open(0);
}

// Never throws: a failure is logged.
CCyUSBDevice::~CCyUSBDevice() {
    Close();
    if (interfaceNotification_ != nullptr && !UnregisterDeviceNotification(interfaceNotification_)) {
        logFailure("~CCyUSBDevice", "Failed to close the device notification handle.");
    }
}

uint8_t CCyUSBDevice::CountDevices() {
    HDEVINFO set =
        SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    uint8_t count = 0;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    while (count < kMaxDevices && SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, count, &data)) ++count;
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

bool CCyUSBDevice::Open(uint8_t index) {
    if (IsOpen()) Close();
    if (index >= CountDevices()) return false;
    std::string path;
    if (!DeviceInterfacePath(interfaceClass, index, &path)) {
        lastError = GetLastError();
        return false;
    }
    driverHandle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (driverHandle == INVALID_HANDLE_VALUE) {
        lastError = GetLastError();
        return false;
    }
    deviceNumber = index;

    std::vector<uint8_t> device;
    if (!readDeviceDescriptor(&device)) {
        Close();
        return false;
    }
    readStrings(device[14], device[15], device[16]);
    if (usbVersion >= kUsb3) {
        TableRead bos = readBos();
        if (bos == TableRead::Failed) {
            Close();
            return false;
        }
        if (bos == TableRead::Malformed) {
            return rejectTable("Please correct firmware BOS descriptor table", "Wrong BOS Descriptor");
        }
    }
    readDriverInfo();

    const uint8_t count = device[17];
    for (uint8_t i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes;
        CyUsbConfiguration configuration;
        TableRead read = readTable(CY_CONFIGURATION_TYPE, i, CY_CONFIGURATION_HEADER, &bytes);
        if (read == TableRead::Failed) {
            Close();
            return false;
        }
        if (read == TableRead::Malformed ||
            !ParseConfigurationDescriptor(bytes, usbVersion >= kUsb3, driverHandle, &configuration)) {
            return rejectTable("Please correct firmware descriptor table", "Wrong Device Configuration");
        }
        configurations.push_back(std::move(configuration));
    }

    ControlEndPt = std::make_unique<CCyControlEndPoint>(driverHandle, maxPacketSize0);
    if (configurations.empty() || configurations[0].interfaces.empty()) {
        Close();
        return false;
    }
    selectInterface();
    if (window_ != nullptr) handleNotification_ = RegisterDeviceNotificationA(window_, &driverHandle, 0);
    return true;
}

bool CCyUSBDevice::rejectTable(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
    Close();
    return false;
}

bool CCyUSBDevice::getDescriptor(uint8_t type, uint8_t index, uint16_t language, uint16_t length,
                                 std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> buffer(CY_HEADER_SIZE + length);
    auto* header = reinterpret_cast<CyRequestHeader*>(buffer.data());
    header->bmRequestType = 0x80;  // IN, standard, device
    header->bRequest = kGetDescriptor;
    header->wValue = static_cast<uint16_t>(type << 8 | index);
    header->wIndex = language;
    header->wLength = length;
    header->timeoutSeconds = kDescriptorTimeoutSeconds;
    header->dataOffset = CY_HEADER_SIZE;
    header->dataLength = length;
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD returned = 0;
    bool ok = CyDriverCall(driverHandle, CYIOCTL_CONTROL_TRANSFER, buffer.data(), size, buffer.data(), size, &returned);
    if (!ok || header->usbdStatus != 0) {
        lastError = ok ? ERROR_GEN_FAILURE : GetLastError();
        return false;
    }
    DWORD n = std::min<DWORD>(returned > CY_HEADER_SIZE ? returned - CY_HEADER_SIZE : 0, length);
    bytes->assign(buffer.begin() + CY_HEADER_SIZE, buffer.begin() + CY_HEADER_SIZE + n);
    return true;
}

CCyUSBDevice::TableRead CCyUSBDevice::readTable(uint8_t type, uint8_t index, uint16_t headerSize,
                                                std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> head;
    if (!getDescriptor(type, index, 0, headerSize, &head)) return TableRead::Failed;
    if (head.size() < headerSize || word(head, 2) < headerSize) return TableRead::Malformed;
    // The parser holds what came against the total: a short read is a table error.
    return getDescriptor(type, index, 0, word(head, 2), bytes) ? TableRead::Ok : TableRead::Failed;
}

bool CCyUSBDevice::readDeviceDescriptor(std::vector<uint8_t>* d) {
    if (!getDescriptor(kDeviceType, 0, 0, kDeviceLength, d) || d->size() != kDeviceLength ||
        (*d)[1] != kDeviceType) {
        return false;
    }
    const std::vector<uint8_t>& b = *d;
    usbVersion = word(b, 2);
    deviceClass = b[4];
    deviceSubClass = b[5];
    deviceProtocol = b[6];
    // USB 3 gives the exponent of a power of two; only exponents that fit
    // a 16-bit size are taken as such.
    maxPacketSize0 = usbVersion >= kUsb3 && b[7] < 16 ? 1u << b[7] : b[7];
    VendorID = word(b, 8);
    ProductID = word(b, 10);
    deviceRelease = word(b, 12);
    return true;
}

bool CCyUSBDevice::readString(uint8_t index, std::vector<uint8_t>* d) {
    std::vector<uint8_t> head;
    if (!getDescriptor(kStringType, index, languageId, 2, &head) || head.size() < 2 || head[1] != kStringType ||
        head[0] <= 2) {
        return false;
    }
    return getDescriptor(kStringType, index, languageId, head[0], d) && d->size() > 2 && (*d)[1] == kStringType;
}

void CCyUSBDevice::readStrings(uint8_t manufacturerIndex, uint8_t productIndex, uint8_t serialIndex) {
    languageId = 0;
    manufacturer.clear();
    product.clear();
    serialNumber.clear();
    std::vector<uint8_t> languages;
    if (!readString(0, &languages)) return;
    for (size_t i = 2; i + 1 < languages.size(); i += 2) {
        uint16_t id = word(languages, i);
        if (i == 2 || id == kEnglishUs) languageId = id;
        if (id == kEnglishUs) break;
    }
    const std::pair<uint8_t, std::string*> strings[] = {
        {manufacturerIndex, &manufacturer}, {productIndex, &product}, {serialIndex, &serialNumber}};
    for (const auto& s : strings) {
        std::vector<uint8_t> d;
        if (s.first != 0 && readString(s.first, &d)) *s.second = Utf8FromStringDescriptor(d);
    }
}

CCyUSBDevice::TableRead CCyUSBDevice::readBos() {
    std::vector<uint8_t> bytes;
    TableRead read = readTable(CY_BOS_TYPE, 0, CY_BOS_HEADER, &bytes);
    CyBosCapabilities capabilities;
    if (read == TableRead::Ok && !ParseBosDescriptor(bytes, &capabilities)) read = TableRead::Malformed;
    if (read != TableRead::Ok) return read;
    usb20Extension = std::move(capabilities.usb20Extension);
    superSpeedCapability = std::move(capabilities.superSpeed);
    containerId = std::move(capabilities.containerId);
    return read;
}

bool CCyUSBDevice::query(DWORD code, void* buffer, DWORD size) {
    DWORD returned = 0;
    bool ok = CyDriverCall(driverHandle, code, buffer, size, buffer, size, &returned);
    if (ok && returned == size) return true;
    lastError = ok ? ERROR_GEN_FAILURE : GetLastError();
    return false;
}

void CCyUSBDevice::readDriverInfo() {
    uint8_t address = 0;
    usbAddress = query(CYIOCTL_DEVICE_ADDRESS, &address, sizeof address) ? address : 0;
    char name[kNameSize] = {};
    deviceName = query(CYIOCTL_DEVICE_NAME, name, kNameSize) ? std::string(name, strnlen(name, kNameSize)) : "";
    std::memset(name, 0, sizeof name);
    friendlyName = query(CYIOCTL_FRIENDLY_NAME, name, kNameSize) ? std::string(name, strnlen(name, kNameSize)) : "";
    uint32_t version = 0;
    driverVersion = query(CYIOCTL_DRIVER_VERSION, &version, sizeof version) ? version : 0;
    version = 0;
    usbStackVersion = query(CYIOCTL_USB_STACK_VERSION, &version, sizeof version) ? version : 0;
    uint32_t speed = 0;
    if (!query(CYIOCTL_DEVICE_SPEED, &speed, sizeof speed)) speed = 0;
    bHighSpeed = speed == CY_DEVICE_HIGH_SPEED;
    bSuperSpeed = speed == CY_DEVICE_SUPER_SPEED;
}

void CCyUSBDevice::selectInterface() {
    currentConfiguration = 0;
    std::vector<CyUsbInterface>& interfaces = configurations[0].interfaces;
    uint8_t alternate = 0;
    alternateSetting = query(CYIOCTL_ALT_SETTING, &alternate, sizeof alternate) ? alternate : 0;
    auto selected = std::find_if(interfaces.begin(), interfaces.end(),
                                 [&](const CyUsbInterface& i) { return i.alternateSetting == alternateSetting; });
    currentInterface = selected != interfaces.end() ? static_cast<int>(selected - interfaces.begin()) : 0;
    for (const std::unique_ptr<CCyUSBEndPoint>& endpoint : interfaces[currentInterface].endpoints) {
        const bool in = (endpoint->address & 0x80) != 0;
        if (auto* bulk = dynamic_cast<CCyBulkEndPoint*>(endpoint.get())) {
            CCyBulkEndPoint*& first = in ? BulkInEndPt : BulkOutEndPt;
            if (first == nullptr) first = bulk;
        } else if (auto* interrupt = dynamic_cast<CCyInterruptEndPoint*>(endpoint.get())) {
            CCyInterruptEndPoint*& first = in ? InterruptInEndPt : InterruptOutEndPt;
            if (first == nullptr) first = interrupt;
        } else if (auto* isoc = dynamic_cast<CCyIsocEndPoint*>(endpoint.get())) {
            CCyIsocEndPoint*& first = in ? IsocInEndPt : IsocOutEndPt;
            if (first == nullptr) first = isoc;
        }
    }
}

// Never throws (the failures it once raised would cross the C API): each is
// logged and makes the answer false.
bool CCyUSBDevice::Close() {
    bool closed = true;
    if (handleNotification_ != nullptr) {
        if (!UnregisterDeviceNotification(handleNotification_)) {
            logFailure("Close", "Failed to close the handle notification handle.");
            closed = false;
        }
        handleNotification_ = nullptr;
    }
    if (driverHandle != INVALID_HANDLE_VALUE) {
        if (!CloseHandle(driverHandle)) {
            lastError = GetLastError();
            logFailure("Close", "Failed to close handle to driver.");
            closed = false;
        }
        driverHandle = INVALID_HANDLE_VALUE;
    }
    BulkInEndPt = BulkOutEndPt = nullptr;
    InterruptInEndPt = InterruptOutEndPt = nullptr;
    IsocInEndPt = IsocOutEndPt = nullptr;
    ControlEndPt.reset();
    configurations.clear();
    currentConfiguration = currentInterface = -1;
    alternateSetting = 0;
    usb20Extension.clear();
    superSpeedCapability.clear();
    containerId.clear();
    return closed;
}

bool CCyUSBDevice::ResetDevice() {
    if (CyDriverCall(driverHandle, CYIOCTL_PORT_RESET, nullptr, 0, nullptr, 0)) return true;
    lastError = GetLastError();
    return false;
}

CCyUSBEndPoint* CCyUSBDevice::FindEndPoint(uint8_t address) {
    if (address == 0) return ControlEndPt.get();
    if (currentConfiguration < 0 || currentInterface < 0) {
        logFailure("FindEndPoint", "Failed to find endpoint.");
        return nullptr;
    }
    for (const std::unique_ptr<CCyUSBEndPoint>& endpoint :
         configurations[currentConfiguration].interfaces[currentInterface].endpoints) {
        if (endpoint->address == address) return endpoint.get();
    }
    return nullptr;
}
