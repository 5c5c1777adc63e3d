// What the host learns about the plug-in and the linked camera: names and
// versions, controls and their ranges, Bayer pattern, pixel size, the FITS
// key, and the fixed answers.
#include <cstdio>

#include "x2plugin/ProcessState.h"
#include "x2plugin/X2Camera.h"
#include "x2plugin/X2CameraSupport.h"
#include "x2plugin/host/HostCodes.h"

namespace x2 {
namespace {

constexpr const char* NOT_CONNECTED = "Device is not connected.";
constexpr double DRIVER_VERSION = 20.0626;
constexpr uint32_t FULL_DYNAMIC_RANGE = 65535;
constexpr size_t FIRMWARE_BYTES = 16;  // the export writes three

}  // namespace

void X2Camera::deviceInfoNameShort(HostString& text) { text.setText("ZORVEX"); }

void X2Camera::deviceInfoNameLong(HostString& text) { text.setText(m_Linked ? m_SelectedCamera : "Not connected"); }

void X2Camera::deviceInfoDetailedDescription(HostString& text) { text.setText("ZORVEX camera"); }

// The camera's firmware date: byte 0 holds year (high four bits) and month,
// byte 1 the day.
void X2Camera::deviceInfoFirmwareVersion(HostString& text) {
    HostLock lock(m_pMutex);
    char version[TEXT_SIZE] = "Unknown";
    uint8_t date[FIRMWARE_BYTES] = {};
    if (m_Linked && m_Api.GetZORVEXFWVersion(m_CamHandle.load(), date) == 0) {
        std::snprintf(version, sizeof version, "%d-%d-%d", date[0] >> 4, date[0] & 0x0F, date[1]);
    }
    text.setText(version);
}

void X2Camera::deviceInfoModel(HostString& text) { deviceInfoNameLong(text); }

double X2Camera::driverInfoVersion() { return DRIVER_VERSION; }

// "V20" with year, month and day as two digits each, "_", the number.
void X2Camera::driverInfoDetailedInfo(HostString& text) {
    HostLock lock(m_pMutex);
    uint32_t year = 0, month = 0, day = 0, number = 0;
    m_Api.GetZORVEXSDKVersion(&year, &month, &day, &number);
    std::lock_guard<std::mutex> shared(g_ProcessTextLock);
    std::memset(g_VersionText, 0, sizeof g_VersionText);
    std::snprintf(g_VersionText, sizeof g_VersionText, "V20%u%02u%02u_%u\n", year, month, day, number);
    text.setText(g_VersionText);
}

void X2Camera::hasControl(HostString& text, CONTROL_ID control, const char* has, const char* hasNot) {
    HostLock lock(m_pMutex);
    if (!m_Linked) {
        text.setText(NOT_CONNECTED);
        return;
    }
    text.setText(m_Api.IsZORVEXControlAvailable(m_CamHandle.load(), control) == 0 ? has : hasNot);
}

void X2Camera::deviceInfoHasGainControl(HostString& text) {
    hasControl(text, CONTROL_GAIN, "Device has Gain control.", "Device does not have Gain control.");
}

void X2Camera::deviceInfoHasOffsetControl(HostString& text) {
    hasControl(text, CONTROL_OFFSET, "Device has Offset control.", "Device does not have Offset control.");
}

void X2Camera::deviceInfoHasHighSpeedUSBControl(HostString& text) {
    hasControl(text, CONTROL_SPEED, "Device has High Speed USB control.", "Device has no High Speed USB control.");
}

void X2Camera::deviceInfoHasUSBTrafficControl(HostString& text) {
    hasControl(text, CONTROL_USBTRAFFIC, "Device has USB Traffic control.", "Device has no USB Traffic control.");
}

void X2Camera::deviceInfoHasST4Port(HostString& text) {
    hasControl(text, CONTROL_ST4PORT, "Device has Guide ST4Port.", "Device has no Guide ST4Port.");
}

void X2Camera::deviceInfoHasCool(HostString& text) {
    hasControl(text, CONTROL_COOLER, "Device has Cooler.", "Device has no Cooler.");
}

void X2Camera::deviceInfoBayerType(HostString& text) {
    HostLock lock(m_pMutex);
    if (!m_Linked) {
        text.setText(NOT_CONNECTED);
        return;
    }
    static const char* const patterns[] = {"MONO", "GBGR", "GRBG", "BGGR", "RGGB"};
    const uint32_t code = m_Api.IsZORVEXControlAvailable(m_CamHandle.load(), CAM_BAYERTYPE);
    text.setText(code >= 1 && code <= 4 ? patterns[code] : patterns[0]);
}

void X2Camera::controlRange(const char* operation, CONTROL_ID control, double* minimum, double* maximum,
                            double* step) {
    HostLock lock(m_pMutex);
    if (!m_Linked) return;
    double low = 0.0, high = 0.0, increment = 0.0;
    m_Api.GetZORVEXParamMinMaxStep(m_CamHandle.load(), control, &low, &high, &increment);
    if (minimum != nullptr) *minimum = low;
    if (maximum != nullptr) *maximum = high;
    if (step != nullptr) *step = increment;
    log(operation, "%s: X2Camera::%s() min: %f max: %f step: %f ", timeStamp(), operation, low, high, increment);
}

void X2Camera::deviceInfoGetGainRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetGainRange", CONTROL_GAIN, minimum, maximum, step);
}

void X2Camera::deviceInfoGetOffsetRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetOffsetRange", CONTROL_OFFSET, minimum, maximum, step);
}

void X2Camera::deviceInfoGetHighSpeedUSBRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetHighSpeedUSBRange", CONTROL_SPEED, minimum, maximum, step);
}

void X2Camera::deviceInfoGetUSBTrafficRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetUSBTrafficRange", CONTROL_USBTRAFFIC, minimum, maximum, step);
}

void X2Camera::deviceInfoGetExposureRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetExposureRange", CONTROL_EXPOSETIME, minimum, maximum, step);
}

void X2Camera::deviceInfoGetWhiteBalanceRedRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetWhiteBalanceRedRange", CONTROL_WBRED, minimum, maximum, step);
}

void X2Camera::deviceInfoGetWhiteBalanceGreenRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetWhiteBalanceGreenRange", CONTROL_WBGREEN, minimum, maximum, step);
}

void X2Camera::deviceInfoGetWhiteBalanceBlueRange(double* minimum, double* maximum, double* step) {
    controlRange("deviceInfoGetWhiteBalanceBlueRange", CONTROL_WBBLUE, minimum, maximum, step);
}

int X2Camera::PixelSize1x1InMicrons(int, int, double& width, double& height) {
    width = m_Linked ? m_PixelWidth : 0.0;
    height = m_Linked ? m_PixelHeight : 0.0;
    return m_Linked ? 0 : ERR_NOPIXELSIZE;
}

int X2Camera::countOfIntegerFields(int& count) {
    count = 0;
    return 0;
}

int X2Camera::valueForIntegerField(int, HostString&, HostString&, int&) { return 0; }

int X2Camera::countOfDoubleFields(int& count) {
    count = 0;
    return 0;
}

int X2Camera::valueForDoubleField(int, HostString&, HostString&, double&) { return 0; }

int X2Camera::countOfStringFields(int& count) {
    count = 1;
    return 0;
}

int X2Camera::valueForStringField(int index, HostString& key, HostString& comment, HostString& value) {
    if (index != 0) return 0;
    key.setText("DEBAYER");
    comment.setText("Debayer Pattern");
    deviceInfoBayerType(value);
    return 0;
}

int X2Camera::constantSix() { return 6; }

int X2Camera::constantSixLast() { return constantSix(); }

int X2Camera::readoutMode() {
    HostLock lock(m_pMutex);
    return 1;
}

int X2Camera::pathTo_rm_FitsOnDisk(char*, int) {
    HostLock lock(m_pMutex);
    log("pathTo_rm_FitsOnDisk", "%s: X2Camera::pathTo_rm_FitsOnDisk() not implemented... ", timeStamp());
    return m_Linked ? 0 : ERR_NOLINK;
}

int X2Camera::CCSettings(int, int) { return ERR_NOTAVAILABLE; }

int X2Camera::CCGetFullDynamicRange(int, int, uint32_t& range) {
    HostLock lock(m_pMutex);
    range = FULL_DYNAMIC_RANGE;
    return 0;
}

int X2Camera::CCUpdateClock() {
    HostLock lock(m_pMutex);
    return 0;
}

}  // namespace x2
