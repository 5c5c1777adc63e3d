// The host's camera-driver interface: the primary table of a camera plug-in,
// with the root, hardware-information and driver-information tables it
// contains. Operations are listed in the host's slot order.
#pragma once

#include <cstdint>

#include "x2plugin/host/HostServices.h"

namespace x2 {

class DriverRootInterface {
public:
    virtual ~DriverRootInterface() = default;
    virtual int deviceKind() = 0;
    // Stores the object's view for the interface `id` in *view; an unknown id
    // leaves *view alone.
    virtual int queryAbstraction(const char* id, void** view) = 0;
};

class HardwareInfoInterface {
public:
    virtual ~HardwareInfoInterface() = default;
    virtual void deviceInfoNameShort(HostString& text) = 0;
    virtual void deviceInfoNameLong(HostString& text) = 0;
    virtual void deviceInfoDetailedDescription(HostString& text) = 0;
    virtual void deviceInfoFirmwareVersion(HostString& text) = 0;
    virtual void deviceInfoModel(HostString& text) = 0;
};

class DriverInfoInterface {
public:
    virtual ~DriverInfoInterface() = default;
    virtual double driverInfoVersion() = 0;
    virtual void driverInfoDetailedInfo(HostString& text) = 0;
};

class CameraDriverInterface : public DriverRootInterface, public HardwareInfoInterface, public DriverInfoInterface {
public:
    virtual int currentCameraId() = 0;
    virtual int setCameraId(int id) = 0;
    virtual bool linkedFlag() = 0;
    virtual void setLinkedFlag(bool linked) = 0;
    virtual int constantSix() = 0;
    virtual int readoutMode() = 0;
    virtual int pathTo_rm_FitsOnDisk(char* path, int size) = 0;
    virtual int CCSettings(int cameraIndex, int ccd) = 0;
    virtual int CCEstablishLink(int linkOption) = 0;
    virtual int CCDisconnect(bool coolerOff) = 0;
    virtual int CCGetChipSize(int cameraIndex, int ccd, int xBin, int yBin, bool offChip, int& width,
                              int& height) = 0;
    virtual int CCGetNumBins(int cameraIndex, int ccd, int& count) = 0;
    virtual int CCGetBinSizeFromIndex(int cameraIndex, int ccd, int index, int& xBin, int& yBin) = 0;
    virtual int CCSetBinnedSubFrame(int cameraIndex, int ccd, int left, int top, int right, int bottom) = 0;
    virtual void CCMakeExposureState(int* state, int cameraIndex, int xBin, int yBin, int antiBlooming,
                                     bool regulated) = 0;
    virtual int CCStartExposure(int cameraIndex, int ccd, double seconds, int pictureType, int antiBlooming,
                                bool leaveShutter) = 0;
    virtual int CCIsExposureFinished(int cameraIndex, int ccd, bool& complete) = 0;
    virtual int CCEndExposure(int cameraIndex, int ccd, bool aborted, bool leaveShutter) = 0;
    virtual int CCReadoutLine(int cameraIndex, int ccd, int line, int firstPixel, int pixelCount, void* dest) = 0;
    virtual int CCDumpLines(int cameraIndex, int ccd, int reason, int lineCount) = 0;
    virtual int CCReadoutImage(int cameraIndex, int ccd, int width, int height, int rowBytes, void* dest) = 0;
    virtual int CCRegulateTemp(bool on, double setPoint) = 0;
    virtual int CCQueryTemperature(double& temperature, double& power, char* text, int textSize, bool& enabled,
                                   double& setPoint) = 0;
    virtual int CCGetRecommendedSetpoint(double& setPoint) = 0;
    virtual int CCSetFan(bool on) = 0;
    // Durations in hundredths of a second; `uncapped` is the host's fifth
    // flag: false caps every pulse at 3 s.
    virtual int CCActivateRelays(int xPlus, int xMinus, int yPlus, int yMinus, bool uncapped) = 0;
    virtual int CCPulseOut(int pulses, bool level, int cameraIndex) = 0;
    virtual int CCSetShutter(bool open) = 0;
    virtual int CCUpdateClock() = 0;
    virtual int CCSetImageProps(int cameraIndex, int ccd, int reserved, void* image) = 0;
    virtual int CCGetFullDynamicRange(int cameraIndex, int ccd, uint32_t& range) = 0;
    virtual void CCBeforeDownload(int cameraIndex, int ccd) = 0;
    virtual void CCAfterDownload(int cameraIndex, int ccd) = 0;
    virtual void deviceInfoHasGainControl(HostString& text) = 0;
    virtual void deviceInfoHasOffsetControl(HostString& text) = 0;
    virtual void deviceInfoHasHighSpeedUSBControl(HostString& text) = 0;
    virtual void deviceInfoHasUSBTrafficControl(HostString& text) = 0;
    virtual void deviceInfoHasST4Port(HostString& text) = 0;
    virtual void deviceInfoHasCool(HostString& text) = 0;
    virtual void deviceInfoBayerType(HostString& text) = 0;
    virtual void deviceInfoGetGainRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetOffsetRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetHighSpeedUSBRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetUSBTrafficRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetExposureRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetWhiteBalanceRedRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetWhiteBalanceGreenRange(double* minimum, double* maximum, double* step) = 0;
    virtual void deviceInfoGetWhiteBalanceBlueRange(double* minimum, double* maximum, double* step) = 0;
    // The table's last slot answers the same constant as constantSix.
    virtual int constantSixLast() = 0;
};

}  // namespace x2
