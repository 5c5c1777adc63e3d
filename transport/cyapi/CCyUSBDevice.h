// The host-side object of one device on the CyUSB driver: counts and opens the
// driver's device interfaces, reads the descriptors through the driver, builds
// the endpoint objects and offers the port reset. For a CyUSB camera the
// object is the camera handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "transport/cyapi/CCyUSBEndPoint.h"

struct CyUsbInterface {
    uint8_t number = 0;
    uint8_t alternateSetting = 0;
    uint8_t interfaceClass = 0, interfaceSubClass = 0, interfaceProtocol = 0;
    std::vector<std::unique_ptr<CCyUSBEndPoint>> endpoints;  // in descriptor order
};

struct CyUsbConfiguration {
    uint8_t value = 0;
    uint8_t attributes = 0;
    uint8_t maxPower = 0;
    std::vector<CyUsbInterface> interfaces;
};

class CCyUSBDevice {
public:
    CCyUSBDevice(HWND window = nullptr, const GUID& interfaceClass = CYUSBDRV_GUID, bool open = true);
    virtual ~CCyUSBDevice();
    CCyUSBDevice(const CCyUSBDevice&) = delete;
    CCyUSBDevice& operator=(const CCyUSBDevice&) = delete;

    uint8_t CountDevices();
    bool Open(uint8_t index);
    // Never throws: a failing close is logged and answered false.
    bool Close();
    bool IsOpen() const { return driverHandle != INVALID_HANDLE_VALUE; }
    bool ResetDevice();
    // Address 0 answers the control endpoint; null when absent.
    CCyUSBEndPoint* FindEndPoint(uint8_t address);

    HANDLE driverHandle = INVALID_HANDLE_VALUE;
    GUID interfaceClass;
    uint8_t deviceNumber = 0;
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
    uint16_t usbVersion = 0;
    uint8_t deviceClass = 0, deviceSubClass = 0, deviceProtocol = 0;
    uint16_t deviceRelease = 0;
    uint32_t maxPacketSize0 = 0;
    std::vector<CyUsbConfiguration> configurations;
    int currentConfiguration = -1;
    int currentInterface = -1;
    uint8_t alternateSetting = 0;

    std::unique_ptr<CCyControlEndPoint> ControlEndPt;
    CCyBulkEndPoint* BulkInEndPt = nullptr;  // the streaming endpoint
    CCyBulkEndPoint* BulkOutEndPt = nullptr;
    CCyInterruptEndPoint* InterruptInEndPt = nullptr;
    CCyInterruptEndPoint* InterruptOutEndPt = nullptr;
    CCyIsocEndPoint* IsocInEndPt = nullptr;
    CCyIsocEndPoint* IsocOutEndPt = nullptr;

    bool bHighSpeed = false;
    bool bSuperSpeed = false;
    std::string manufacturer, product, serialNumber;  // UTF-8 of the string descriptors
    std::string deviceName, friendlyName;
    uint32_t driverVersion = 0, usbStackVersion = 0;
    uint8_t usbAddress = 0;
    uint16_t languageId = 0;
    // BOS capabilities of a USB 3 device (raw descriptors, empty when absent).
    std::vector<uint8_t> usb20Extension, superSpeedCapability, containerId;

    DWORD lastError = 0;

protected:
    HWND window_ = nullptr;
    HDEVNOTIFY interfaceNotification_ = nullptr;
    HDEVNOTIFY handleNotification_ = nullptr;

private:
    // How reading a descriptor table went: a failed transfer is not the
    // firmware's fault, a malformed table is.
    enum class TableRead { Ok, Failed, Malformed };

    // Standard GET_DESCRIPTOR through the driver; `bytes` gets what the
    // device returned (at most `length`). False when the transfer failed.
    bool getDescriptor(uint8_t type, uint8_t index, uint16_t language, uint16_t length, std::vector<uint8_t>* bytes);
    // A table read as its fixed-size header first, then the total it gives.
    TableRead readTable(uint8_t type, uint8_t index, uint16_t headerSize, std::vector<uint8_t>* bytes);
    // Fills the device fields; false unless all 18 bytes came.
    bool readDeviceDescriptor(std::vector<uint8_t>* descriptor);
    // A string descriptor: 2 bytes first, then its own length.
    bool readString(uint8_t index, std::vector<uint8_t>* descriptor);
    void readStrings(uint8_t manufacturerIndex, uint8_t productIndex, uint8_t serialIndex);
    TableRead readBos();
    void readDriverInfo();
    // A driver query: succeeds only when the driver answered all `size` bytes.
    bool query(DWORD code, void* buffer, DWORD size);
    void selectInterface();
    // A descriptor table error: message box, close, false.
    bool rejectTable(const char* text, const char* caption);
};
