// The host's camera object: answers the host's camera-driver interfaces by
// calling the library's exported API, exactly as an outside program would.
// One object per camera slot of the host; it owns the host services it is
// given and one frame buffer.
//
// Sources by concern: X2Camera.cpp (object, link, disconnect, settings),
// X2Camera_exposure.cpp, X2Camera_cooler.cpp (temperature, relays, filter
// wheel), X2Camera_dialog.cpp, X2Camera_info.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "x2plugin/SdkApi.h"
#include "x2plugin/host/CameraDriverInterface.h"
#include "x2plugin/host/CameraExtensions.h"

namespace x2 {

class X2Camera : public CameraDriverInterface,
                 public ModalSettingsDialogInterface,
                 public X2GUIEventInterface,
                 public SubframeInterface,
                 public NoShutterInterface,
                 public PixelSizeInterface,
                 public FilterWheelMoveToInterface,
                 public ExtendedCameraInterface,
                 public AddFITSKeyInterface {
public:
    static constexpr size_t TEXT_SIZE = 256;
    static constexpr int MAX_BINS = 10;
    static constexpr int MAX_READ_MODES = 8;

    X2Camera(const SdkApi& api, const char* selection, const int* instanceIndex, SerX* serial,
             TheSkyXFacadeForDrivers* facade, Sleeper* sleeper, BasicIniUtil* settings, Logger* logger, Mutex* mutex,
             TickCountInterface* ticks);
    ~X2Camera() override;
    X2Camera(const X2Camera&) = delete;
    X2Camera& operator=(const X2Camera&) = delete;

    // DriverRootInterface
    int deviceKind() override;
    int queryAbstraction(const char* id, void** view) override;

    // HardwareInfoInterface, DriverInfoInterface
    void deviceInfoNameShort(HostString& text) override;
    void deviceInfoNameLong(HostString& text) override;
    void deviceInfoDetailedDescription(HostString& text) override;
    void deviceInfoFirmwareVersion(HostString& text) override;
    void deviceInfoModel(HostString& text) override;
    double driverInfoVersion() override;
    void driverInfoDetailedInfo(HostString& text) override;

    // CameraDriverInterface
    int currentCameraId() override;
    int setCameraId(int id) override;
    bool linkedFlag() override;
    void setLinkedFlag(bool linked) override;
    int constantSix() override;
    int readoutMode() override;
    int pathTo_rm_FitsOnDisk(char* path, int size) override;
    int CCSettings(int cameraIndex, int ccd) override;
    int CCEstablishLink(int linkOption) override;
    int CCDisconnect(bool coolerOff) override;
    int CCGetChipSize(int cameraIndex, int ccd, int xBin, int yBin, bool offChip, int& width, int& height) override;
    int CCGetNumBins(int cameraIndex, int ccd, int& count) override;
    int CCGetBinSizeFromIndex(int cameraIndex, int ccd, int index, int& xBin, int& yBin) override;
    int CCSetBinnedSubFrame(int cameraIndex, int ccd, int left, int top, int right, int bottom) override;
    void CCMakeExposureState(int* state, int cameraIndex, int xBin, int yBin, int antiBlooming,
                             bool regulated) override;
    int CCStartExposure(int cameraIndex, int ccd, double seconds, int pictureType, int antiBlooming,
                        bool leaveShutter) override;
    int CCIsExposureFinished(int cameraIndex, int ccd, bool& complete) override;
    int CCEndExposure(int cameraIndex, int ccd, bool aborted, bool leaveShutter) override;
    int CCReadoutLine(int cameraIndex, int ccd, int line, int firstPixel, int pixelCount, void* dest) override;
    int CCDumpLines(int cameraIndex, int ccd, int reason, int lineCount) override;
    int CCReadoutImage(int cameraIndex, int ccd, int width, int height, int rowBytes, void* dest) override;
    int CCRegulateTemp(bool on, double setPoint) override;
    int CCQueryTemperature(double& temperature, double& power, char* text, int textSize, bool& enabled,
                           double& setPoint) override;
    int CCGetRecommendedSetpoint(double& setPoint) override;
    int CCSetFan(bool on) override;
    int CCActivateRelays(int xPlus, int xMinus, int yPlus, int yMinus, bool uncapped) override;
    int CCPulseOut(int pulses, bool level, int cameraIndex) override;
    int CCSetShutter(bool open) override;
    int CCUpdateClock() override;
    int CCSetImageProps(int cameraIndex, int ccd, int reserved, void* image) override;
    int CCGetFullDynamicRange(int cameraIndex, int ccd, uint32_t& range) override;
    void CCBeforeDownload(int cameraIndex, int ccd) override;
    void CCAfterDownload(int cameraIndex, int ccd) override;
    void deviceInfoHasGainControl(HostString& text) override;
    void deviceInfoHasOffsetControl(HostString& text) override;
    void deviceInfoHasHighSpeedUSBControl(HostString& text) override;
    void deviceInfoHasUSBTrafficControl(HostString& text) override;
    void deviceInfoHasST4Port(HostString& text) override;
    void deviceInfoHasCool(HostString& text) override;
    void deviceInfoBayerType(HostString& text) override;
    void deviceInfoGetGainRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetOffsetRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetHighSpeedUSBRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetUSBTrafficRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetExposureRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetWhiteBalanceRedRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetWhiteBalanceGreenRange(double* minimum, double* maximum, double* step) override;
    void deviceInfoGetWhiteBalanceBlueRange(double* minimum, double* maximum, double* step) override;
    int constantSixLast() override;

    // ModalSettingsDialogInterface, X2GUIEventInterface
    int initModalSettingsDialog() override;
    int execModalSettingsDialog() override;
    void uiEvent(DialogExchange* exchange, const char* event) override;

    // SubframeInterface, NoShutterInterface, PixelSizeInterface
    int CCSetBinnedSubFrame3(int cameraIndex, int ccd, int left, int top, int width, int height) override;
    int hasNoShutter(int cameraIndex, int ccd, bool& noShutter) override;
    int PixelSize1x1InMicrons(int cameraIndex, int ccd, double& width, double& height) override;

    // FilterWheelMoveToInterface
    int filterCount(int& count) override;
    int startFilterWheelMoveTo(int position) override;
    int isCompleteFilterWheelMoveTo(bool& complete) override;
    int endFilterWheelMoveTo() override;
    int abortFilterWheelMoveTo() override;
    int filterWheelSlot6() override;
    void filterWheelSlot7() override;

    // ExtendedCameraInterface
    int CCGetExtendedValueCount(int cameraIndex, int ccd, int& count) override;
    int CCGetExtendedValueName(int cameraIndex, int ccd, int index, HostString& name) override;
    int CCStartExposureAdditionalArgInterface(int cameraIndex, int ccd, double seconds, int pictureType,
                                              int antiBlooming, bool leaveShutter, int extendedIndex) override;

    // AddFITSKeyInterface
    int countOfIntegerFields(int& count) override;
    int valueForIntegerField(int index, HostString& key, HostString& comment, int& value) override;
    int countOfDoubleFields(int& count) override;
    int valueForDoubleField(int index, HostString& key, HostString& comment, double& value) override;
    int countOfStringFields(int& count) override;
    int valueForStringField(int index, HostString& key, HostString& comment, HostString& value) override;

    // The five settings of the camera `section` (its id string).
    void LoadAllOptions(const char* section);
    void SaveAllOptions(const char* section);
    // The second dialog: asks for one pixel position.
    int doAddPixelDialogExample(int& x, int& y, bool& pressedOK);

private:
    class HostLock;
    class OperationLog;

    // Writes "ZORVEX|X2CAMERA|<operation>|<text>" to the library's log.
    void log(const char* operation, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    const char* timeStamp() const;

    bool rotationInForce() const { return m_RotateCapable && m_Rotate != 0; }
    void updateRotateCapability();
    int failLink(int result);
    int startExposure(double seconds, int pictureType);
    struct SubFrame {
        int32_t x, y, width, height;
    };
    SubFrame subFrame() const { return {m_SubX, m_SubY, m_SubWidth, m_SubHeight}; }
    bool subFrameInsideChip(const SubFrame& sub) const;
    int copyFrameToHost(const SubFrame& sub, uint32_t width, uint32_t height, uint32_t bits, int hostHeight,
                        int rowBytes, void* dest);
    void hasControl(HostString& text, CONTROL_ID control, const char* has, const char* hasNot);
    void controlRange(const char* operation, CONTROL_ID control, double* minimum, double* maximum, double* step);
    void refreshSettingsControls(DialogExchange& exchange);
    void onTimer(DialogExchange& exchange);
    void onAddRow(DialogExchange& exchange);
    void showReadModeName(DialogExchange& exchange);
    void showStandardMode(DialogExchange& exchange);
    X2GUIEventInterface* eventView();
    void selectCamera(DialogExchange& exchange, const char* id);

    const SdkApi& m_Api;

    std::atomic<bool> m_Linked{false};
    int32_t m_CameraId = 0;
    SerX* m_pSerX;
    TheSkyXFacadeForDrivers* m_pFacade;
    Sleeper* m_pSleeper;
    BasicIniUtil* m_pSettings;
    Logger* m_pLogger;
    Mutex* m_pMutex;
    TickCountInterface* m_pTicks;
    uint8_t* m_pImageBuffer = nullptr;
    size_t m_ImageBufferBytes = 0;
    // Read without the host mutex by an abort from another thread.
    std::atomic<zorvex_handle*> m_CamHandle{nullptr};
    char m_DisplayName[TEXT_SIZE] = {};
    char m_SelectedCamera[TEXT_SIZE] = {};
    int32_t m_InstanceIndex = -1;
    int32_t m_BinValues[MAX_BINS] = {};
    int32_t m_BinCount = 0;
    int32_t m_BinIndex = 0;
    int32_t m_BinnedWidth = 0;
    int32_t m_BinnedHeight = 0;
    // The host sets the sub-frame without its mutex.
    std::atomic<int32_t> m_SubX{0};
    std::atomic<int32_t> m_SubY{0};
    std::atomic<int32_t> m_SubWidth{0};
    std::atomic<int32_t> m_SubHeight{0};
    int32_t m_Gain = 10;
    int32_t m_LastGain = -1;
    int32_t m_ReadMode = 0;
    int32_t m_DialogReadMode = 0;
    int32_t m_DialogTicks = 0;
    int32_t m_Offset = 10;
    int32_t m_LastOffset = -1;
    int32_t m_Speed = 0;
    int32_t m_LastSpeed = -1;
    int32_t m_UsbTraffic = 1;
    int32_t m_LastUsbTraffic = -1;
    int32_t m_BinnedWidths[MAX_BINS] = {};
    int32_t m_BinnedHeights[MAX_BINS] = {};
    uint32_t m_ImageWidth = 0;
    uint32_t m_ImageHeight = 0;
    uint32_t m_Bpp = 0;
    bool m_HasCooler = false;
    bool m_Regulating = false;
    bool m_RotateCapable = false;
    int32_t m_Rotate = 0;
    bool m_HasSpeed = false;
    // Read without the host mutex by the filter-wheel operations.
    std::atomic<char> m_WheelFirstSlot{'0'};
    bool m_Exposing = false;
    double m_SetPoint = 0.0;
    double m_PixelWidth = 0.0;
    double m_PixelHeight = 0.0;
    double m_ExposureSeconds = 0.0;
    int64_t m_PerfFrequency = 0;
    int64_t m_ExposureStart = 0;
    int32_t m_DialogLastIndex = -1;
    int32_t m_DialogIndex = -1;
    char m_DialogCameraId[TEXT_SIZE] = {};
    double m_GainMin = 0.0;
    double m_GainMax = 0.0;
    double m_GainStep = 0.0;
    double m_OffsetMin = 0.0;
    double m_OffsetMax = 0.0;
    double m_OffsetStep = 0.0;
    char m_ReadModeNames[MAX_READ_MODES][TEXT_SIZE] = {};
    int32_t m_ReadModeCount = 0;
};

}  // namespace x2
