// The library's driver constants against the simulated drivers' own copies,
// written down from the device side: a wrong code, class or layout on
// either side fails here, not only where a test happens to use it.
#include <gtest/gtest.h>

#include <cstddef>

#include "cameras/ccd/CcdRequests.h"
#include "cameras/ccd/OldCcdRequests.h"
#include "cameras/usb2/Usb2Requests.h"
#include "cameras/usb3/K97Wire.h"
#include "cameras/usb3/Usb3Requests.h"
#include "sim/bus/CyUsbWire.h"
#include "sim/bus/FpgaWire.h"
#include "sim/ccd/CcdWire.h"
#include "sim/ccd/OldCcdWire.h"
#include "sim/usb2/Usb2Wire.h"
#include "sim/usb3/K97Wire.h"
#include "sim/usb3/Usb3Wire.h"
#include "transport/cyapi/CyRequestHeader.h"
#include "transport/fpga.h"

namespace {

// One constant as the library and as the device side write it.
struct Row {
    const char* name;
    DWORD library;
    DWORD device;
};

TEST(WireConstants, IoControlCodes) {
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

TEST(WireConstants, Usb3CameraRequests) {
    const Row rows[] = {
        {"sensor write", REQ_SENSOR_WRITE, sim::usb3wire::kSensorWrite},
        {"FPGA write", REQ_FPGA_WRITE, sim::usb3wire::kFpgaWrite},
        {"FPGA read", REQ_DDR_LEVEL, sim::usb3wire::kFpgaRead},
        {"second FPGA write", REQ_FPGA_AUX_WRITE, sim::usb3wire::kFpgaAuxWrite},
        {"guide relays", REQ_GUIDE, sim::usb3wire::kGuide},
        {"filter wheel order", REQ_CFW_ORDER, sim::usb3wire::kWheelOrder},
        {"firmware version", REQ_FIRMWARE_VERSION, sim::usb3wire::kFirmwareDate},
        {"filter wheel reply", REQ_CFW_REPLY, sim::usb3wire::kWheelReply},
        {"clock", REQ_CLOCK, sim::usb3wire::kClock},
        {"sensor burst", REQ_SENSOR_BURST, sim::usb3wire::kSensorBurst},
        {"hold and run", REQ_RUN, sim::usb3wire::kRun},
        {"depth", REQ_DEPTH, sim::usb3wire::kDepth},
        {"long exposure", REQ_LONG_EXPOSURE, sim::usb3wire::kLongExposure},
        {"amplifier", REQ_AMPLIFIER, sim::usb3wire::kAmplifier},
        {"cooler read", REQ_COOLER_READ, sim::usb3wire::kCoolerRead},
        {"cooler target", REQ_COOLER_TARGET, sim::usb3wire::kCoolerTarget},
        {"cooler mode", REQ_COOLER_MODE, sim::usb3wire::kCoolerMode},
        {"white balance first green", REQ_WB_GREEN_FIRST, sim::usb3wire::kWhiteBalanceGreenFirst},
        {"white balance blue", REQ_WB_BLUE, sim::usb3wire::kWhiteBalanceBlue},
        {"white balance red", REQ_WB_RED, sim::usb3wire::kWhiteBalanceRed},
        {"white balance green", REQ_WB_GREEN, sim::usb3wire::kWhiteBalanceGreen},
    };
    for (const Row& row : rows) EXPECT_EQ(row.library, row.device) << row.name;
}

}  // namespace

namespace {

TEST(WireConstants, Usb2CameraRequests) {
    const Row rows[] = {
        {"guide pulse", usb2::REQ_GUIDE_PULSE, sim::usb2wire::kGuidePulse},
        {"long exposure", usb2::REQ_LONG_EXPOSURE, sim::usb2wire::kLongExposure},
        {"sensor speed", usb2::REQ_SENSOR_SPEED, sim::usb2wire::kSpeed},
        {"speed byte", usb2::REQ_SPEED_BYTE, sim::usb2wire::kSpeedByte},
        {"transfer bits", usb2::REQ_TRANSFER_BITS, sim::usb2wire::kTransferBits},
        {"filter order", usb2::REQ_FILTER_ORDER, sim::usb2wire::kFilterOrder},
    };
    for (const Row& row : rows) EXPECT_EQ(row.library, row.device) << row.name;
}

}  // namespace

namespace {

TEST(WireConstants, CcdCameraRequests) {
    const Row rows[] = {
        {"read memory", ccd::VREQ_READ_MEMORY, sim::ccdwire::kReadMemory},
        {"wheel character", ccd::VREQ_CFW_ORDER_ASCII, sim::ccdwire::kWheelAscii},
        {"wheel number", ccd::VREQ_CFW_ORDER, sim::ccdwire::kWheelNumeric},
        {"display", ccd::VREQ_OLED_I2C, sim::ccdwire::kDisplay},
        {"stop", ccd::CCDCMD_STOP_EXPOSURE, sim::ccdwire::kStop},
        {"manual drive", ccd::CCDCMD_SET_PWM, sim::ccdwire::kManualDrive},
        {"target", ccd::CCDCMD_SET_TARGET_MV, sim::ccdwire::kTarget},
        {"serial parameters", ccd::CCDCMD_SERIAL_PARAM, sim::ccdwire::kSerialParam},
        {"trigger", ccd::CCDCMD_TRIGGER, sim::ccdwire::kTrigger},
        {"abort", ccd::CCDCMD_ABORT_READOUT, sim::ccdwire::kAbort},
    };
    for (const Row& row : rows) EXPECT_EQ(row.library, row.device) << row.name;
    for (size_t i = 0; i < sizeof ccd::SERIAL_TRAILER; ++i) {
        EXPECT_EQ(ccd::SERIAL_TRAILER[i], sim::ccdwire::kSerialTrailer[i]) << i;
    }
}

TEST(WireConstants, K97Camera) {
    const Row rows[] = {
        {"sensor bank", k97::SENSOR_BANK, sim::k97wire::kBank},
        {"sensor gate", k97::SENSOR_GATE, sim::k97wire::kSensorGate},
        {"sensor depth register", k97::SENSOR_DEPTH + 1u, sim::k97wire::kSensorDepth},
        {"sensor 12-bit code", k97::DEPTH_12[1], sim::k97wire::kDepth12},
        {"crop start", k97::SENSOR_CROP_START, sim::k97wire::kSensorCropStart},
        {"crop margin", k97::SENSOR_CROP_MARGIN, sim::k97wire::kSensorCropMargin},
        {"FPGA depth", k97::FPGA_WIDE, sim::k97wire::kRegDepth},
        {"FPGA clock", k97::FPGA_CLOCK, sim::k97wire::kRegClock},
        {"8-bit clock", k97::CLOCK_8, sim::k97wire::kClockFast},
        {"12-bit clock", k97::CLOCK_WIDE, sim::k97wire::kClockSlow},
        {"FPGA mode", k97::FPGA_MODE, sim::k97wire::kRegMode},
        {"row samples", k97::OUTPUT_COLUMNS, sim::k97wire::kCols},
        {"single-shot rows", k97::SINGLE_ROWS, sim::k97wire::kSingleRows},
        {"live window rows", k97::READ_ROWS, sim::k97wire::kReadRows},
        {"first image column", k97::FIRST_COLUMN, sim::k97wire::kLeadCols},
        {"first image row", k97::FIRST_ROW, sim::k97wire::kLeadRows},
        {"DDR unit", k97::DDR_UNIT, sim::k97wire::kDdrUnit},
    };
    for (const Row& row : rows) EXPECT_EQ(row.library, row.device) << row.name;
}

TEST(WireConstants, OlderCcdCameraRequests) {
    const Row rows[] = {
        {"filter order", oldccd::REQ_CFW_ORDER, sim::oldccdwire::kFilterOrder},
        {"shutter", oldccd::REQ_SHUTTER, sim::oldccdwire::kShutter},
        {"guide", oldccd::REQ_GUIDE, sim::oldccdwire::kGuide},
        {"stop", oldccd::CMD_STOP_EXPOSURE, sim::oldccdwire::kStop},
        {"abort", oldccd::CMD_ABORT_READOUT, sim::oldccdwire::kAbort},
        {"trigger", oldccd::CMD_TRIGGER, sim::oldccdwire::kTrigger},
        {"filter order prefix", oldccd::CFW_ORDER_PREFIX, sim::oldccdwire::kFilterPrefix},
    };
    for (const Row& row : rows) EXPECT_EQ(row.library, row.device) << row.name;
}

}  // namespace
