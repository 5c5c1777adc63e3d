// The library's driver constants against the simulated drivers' own copies,
// written down from the device side: a wrong code, class or layout on
// either side fails here, not only where a test happens to use it.
#include <gtest/gtest.h>

#include <cstddef>

#include "sim/bus/CyUsbWire.h"
#include "sim/bus/FpgaWire.h"
#include "transport/cyapi/CyRequestHeader.h"
#include "transport/fpga.h"

namespace {

TEST(WireConstants, IoControlCodes) {
    struct Row {
        const char* name;
        DWORD library;
        DWORD device;
    };
    const Row rows[] = {
        {"driver version", CYIOCTL_DRIVER_VERSION, sim::cywire::kDriverVersion},
        {"USB stack version", CYIOCTL_USB_STACK_VERSION, sim::cywire::kUsbStackVersion},
        {"alternate setting", CYIOCTL_ALT_SETTING, sim::cywire::kAltSetting},
        {"device address", CYIOCTL_DEVICE_ADDRESS, sim::cywire::kDeviceAddress},
        {"control transfer", CYIOCTL_CONTROL_TRANSFER, sim::cywire::kControlTransfer},
        {"buffered transfer", CYIOCTL_BUFFERED_TRANSFER, sim::cywire::kBufferedTransfer},
        {"reset pipe", CYIOCTL_RESET_PIPE, sim::cywire::kResetPipe},
        {"port reset", CYIOCTL_PORT_RESET, sim::cywire::kPortReset},
        {"transfer size", CYIOCTL_TRANSFER_SIZE, sim::cywire::kTransferSize},
        {"device name", CYIOCTL_DEVICE_NAME, sim::cywire::kDeviceName},
        {"friendly name", CYIOCTL_FRIENDLY_NAME, sim::cywire::kFriendlyName},
        {"abort pipe", CYIOCTL_ABORT_PIPE, sim::cywire::kAbortPipe},
        {"direct transfer", CYIOCTL_DIRECT_TRANSFER, sim::cywire::kDirectTransfer},
        {"device speed", CYIOCTL_DEVICE_SPEED, sim::cywire::kDeviceSpeed},
        {"high speed", CY_DEVICE_HIGH_SPEED, sim::cywire::kHighSpeed},
        {"SuperSpeed", CY_DEVICE_SUPER_SPEED, sim::cywire::kSuperSpeed},
        {"PCIe send", FPGA_IOCTL_SEND, sim::fpgawire::kSend},
        {"PCIe receive", FPGA_IOCTL_RECV, sim::fpgawire::kRecv},
        {"PCIe card list", FPGA_IOCTL_INFO, sim::fpgawire::kInfo},
        {"PCIe reset", FPGA_IOCTL_RESET, sim::fpgawire::kReset},
    };
    for (const Row& row : rows) EXPECT_EQ(row.library, row.device) << row.name;
}

TEST(WireConstants, InterfaceClassesAndLayouts) {
    EXPECT_TRUE(CYUSBDRV_GUID == sim::cywire::kInterfaceClass);
    EXPECT_TRUE(FPGA_DRIVER_GUID == sim::fpgawire::kInterfaceClass);
    struct Field {
        const char* name;
        size_t library;
        size_t device;
    };
    const Field fields[] = {
        {"header", sizeof(CyRequestHeader), sizeof(sim::cywire::RequestHeader)},
        {"header wLength", offsetof(CyRequestHeader, wLength), offsetof(sim::cywire::RequestHeader, wLength)},
        {"header timeout", offsetof(CyRequestHeader, timeoutSeconds),
         offsetof(sim::cywire::RequestHeader, timeoutSeconds)},
        {"header endpoint", offsetof(CyRequestHeader, endpointAddress),
         offsetof(sim::cywire::RequestHeader, endpointAddress)},
        {"header usbd status", offsetof(CyRequestHeader, usbdStatus), offsetof(sim::cywire::RequestHeader, usbdStatus)},
        {"header iso offset", offsetof(CyRequestHeader, isoPacketOffset),
         offsetof(sim::cywire::RequestHeader, isoPacketOffset)},
        {"header data length", offsetof(CyRequestHeader, dataLength), offsetof(sim::cywire::RequestHeader, dataLength)},
        {"transfer size record", sizeof(CyTransferSizeRecord), sizeof(sim::cywire::TransferSizeRecord)},
        {"PCIe request", sizeof(FpgaTransferRequest), sizeof(sim::fpgawire::TransferRequest)},
        {"PCIe request words", offsetof(FpgaTransferRequest, words), offsetof(sim::fpgawire::TransferRequest, words)},
        {"PCIe request last", offsetof(FpgaTransferRequest, last), offsetof(sim::fpgawire::TransferRequest, last)},
        {"PCIe card list", sizeof(fpga_info), sizeof(sim::fpgawire::CardList)},
        {"PCIe card channels", offsetof(fpga_info, channels), offsetof(sim::fpgawire::CardList, channels)},
    };
    for (const Field& f : fields) EXPECT_EQ(f.library, f.device) << f.name;
}

}  // namespace
