// The camera object itself: construction and destruction, the interfaces it
// offers, the link to the chosen camera and back, and its settings.
#include "x2plugin/X2Camera.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <new>

#include "x2plugin/ExposureClock.h"
#include "x2plugin/ProcessState.h"
#include "x2plugin/X2CameraSupport.h"
#include "x2plugin/host/HostCodes.h"

namespace x2 {
namespace {

constexpr size_t LOG_TEXT_SIZE = 4096;
constexpr int DEFAULT_GAIN = 10;
constexpr int DEFAULT_OFFSET = 10;
constexpr const char* NO_CAMERA = "None";

}  // namespace

X2Camera::X2Camera(const SdkApi& api, const char* selection, const int* instanceIndex, SerX* serial,
                   TheSkyXFacadeForDrivers* facade, Sleeper* sleeper, BasicIniUtil* settings, Logger* logger,
                   Mutex* mutex, TickCountInterface* ticks)
    : m_Api(api),
      m_pSerX(serial),
      m_pFacade(facade),
      m_pSleeper(sleeper),
      m_pSettings(settings),
      m_pLogger(logger),
      m_pMutex(mutex),
      m_pTicks(ticks) {
    m_PerfFrequency = performanceCounter().frequency();
    m_ExposureStart = performanceCounter().count();
    log("X2Camera", "X2Camera| BEGIN %s", selection != nullptr ? selection : "");
    const bool imager = instanceIndex == nullptr || *instanceIndex == 0;
    copyText(m_DisplayName, TEXT_SIZE, imager ? "CCD/CMOS Imager" : "Guide Camera");
    {
        HostLock lock(m_pMutex);
        m_CameraId = 10000;
    }
    // The library stays started for the life of the process; a second object
    // scans only when the first found nothing.
    startSdkOnce(m_Api);
    scanIfNoCamera(m_Api);
}

X2Camera::~X2Camera() {
    if (m_Linked) {
        releaseCamera(m_Api, m_CamHandle.load());
        m_Linked = false;
        m_CamHandle = nullptr;
    }
    auto release = [this](auto*& service, const char* getter) {
        log("~X2Camera", "%s: X2Camera  delete %s() called... ", timeStamp(), getter);
        delete service;
        service = nullptr;
    };
    release(m_pSerX, "GetSerX");
    release(m_pFacade, "GetTheSkyXFacadeForDrivers");
    release(m_pSleeper, "GetSleeper");
    release(m_pSettings, "GetBasicIniUtil");
    release(m_pLogger, "GetLogger");
    release(m_pMutex, "GetMutex");
    release(m_pTicks, "GetTickCountInterface");
    delete[] m_pImageBuffer;
    m_pImageBuffer = nullptr;
    m_SetPoint = 0.0;
    log("~X2Camera", "%s: X2Camera::~X2Camera() end... ", timeStamp());
}

void X2Camera::log(const char* operation, const char* format, ...) const {
    char text[LOG_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_Api.OutputDebugPrintf(4, "ZORVEX|X2CAMERA|%s|%s", operation, text);
}

const char* X2Camera::timeStamp() const {
    const char* stamp = m_Api.GetTimeStamp();
    return stamp != nullptr ? stamp : "";
}

int X2Camera::deviceKind() { return DEVICE_KIND_CAMERA; }

int X2Camera::queryAbstraction(const char* id, void** view) {
    HostLock lock(m_pMutex);
    if (id == nullptr || view == nullptr) return 0;
    const struct {
        const char* id;
        void* view;
    } offered[] = {
        {MODAL_SETTINGS_DIALOG_ID, static_cast<ModalSettingsDialogInterface*>(this)},
        {GUI_EVENT_ID, static_cast<X2GUIEventInterface*>(this)},
        {SUBFRAME_ID, static_cast<SubframeInterface*>(this)},
        {NO_SHUTTER_ID, static_cast<NoShutterInterface*>(this)},
        {PIXEL_SIZE_ID, static_cast<PixelSizeInterface*>(this)},
        {FILTER_WHEEL_MOVE_TO_ID, static_cast<FilterWheelMoveToInterface*>(this)},
        {EXTENDED_CAMERA_ID, static_cast<ExtendedCameraInterface*>(this)},
        {ADD_FITS_KEY_ID, static_cast<AddFITSKeyInterface*>(this)},
    };
    for (const auto& entry : offered) {
        if (std::strcmp(id, entry.id) == 0) {
            *view = entry.view;
            break;
        }
    }
    return 0;
}

int X2Camera::currentCameraId() {
    HostLock lock(m_pMutex);
    return m_CameraId;
}

int X2Camera::setCameraId(int id) {
    HostLock lock(m_pMutex);
    m_CameraId = id;
    return 0;
}

bool X2Camera::linkedFlag() { return m_Linked; }

void X2Camera::setLinkedFlag(bool linked) { m_Linked = linked; }

void X2Camera::updateRotateCapability() {
    if (mayRotate(m_SelectedCamera)) {
        if (m_Rotate == 1) m_RotateCapable = true;
    } else {
        m_RotateCapable = false;
    }
}

// A link that fails after the camera was opened closes it again, so that no
// stale handle keeps the camera open.
int X2Camera::failLink(int result) {
    releaseCamera(m_Api, m_CamHandle.load());
    m_CamHandle = nullptr;
    m_Linked = false;
    return result;
}

int X2Camera::CCEstablishLink(int) {
    HostLock lock(m_pMutex);
    OperationLog logged(*this, "CCEstablishLink");
    const char* op = "CCEstablishLink";
    if (m_SelectedCamera[0] == '\0' || std::strcmp(m_SelectedCamera, NO_CAMERA) == 0) {
        log(op, "%s: X2Camera::CCEstablishLink() m_SelectedCamera[0] : %s camera selected. ", timeStamp(),
            m_SelectedCamera);
        return ERR_NOCAMERASELECTED;
    }
    if (g_CameraCount.load() <= 0) {
        log(op, "%s: X2Camera::CCEstablishLink() No cameras detected! ", timeStamp());
        return ERR_NOLINK;
    }
    LoadAllOptions(m_SelectedCamera);

    zorvex_handle* handle = holdCamera(m_Api, m_SelectedCamera);
    if (handle == nullptr) {
        log(op, "%s: 33333X2Camera::CCEstablishLink() OpenZORVEX(%s) error! ", timeStamp(), m_SelectedCamera);
        return ERR_OPENFAILED;
    }
    m_CamHandle = handle;
    if (m_Api.SetZORVEXReadMode(handle, static_cast<uint32_t>(m_ReadMode)) != 0) {
        log(op, "%s: X2Camera::CCEstablishLink: SetZORVEXReadMode() could not set camera! ", timeStamp());
    }
    log(op, "READMODE|%d", m_ReadMode);
    if (m_Api.SetZORVEXStreamMode(handle, 0) != 0) {
        log(op, "%s: X2Camera::CCEstablishLink: SetZORVEXStreamMode() could not set camera! ", timeStamp());
        return failLink(ERR_OPENFAILED);
    }
    if (m_Api.InitZORVEX(handle) != 0) {
        log(op, "%s: X2Camera::CCEstablishLink: InitZORVEX() could not initialize camera! ", timeStamp());
        return failLink(ERR_OPENFAILED);
    }

    if (m_Api.IsZORVEXControlAvailable(handle, CAM_BITS16) == 0) {
        m_Api.SetZORVEXBitsMode(handle, 16);
        log(op, "Set bits mode to 16. ");
    } else {
        m_Api.SetZORVEXBitsMode(handle, 8);
        log(op, "Set bits mode 8. ");
    }
    const uint32_t bayer = m_Api.IsZORVEXControlAvailable(handle, CAM_BAYERTYPE);
    log(op, "%s", bayer >= 1 && bayer <= 4 ? "This is a color camera. " : "This is a mono camera. ");
    updateRotateCapability();

    double chipWidth = 0.0, chipHeight = 0.0;
    m_Api.GetZORVEXChipInfo(handle, &chipWidth, &chipHeight, &m_ImageWidth, &m_ImageHeight, &m_PixelWidth,
                            &m_PixelHeight, &m_Bpp);

    delete[] m_pImageBuffer;
    m_ImageBufferBytes = m_Api.GetZORVEXMemLength(handle);
    m_pImageBuffer = m_ImageBufferBytes > 0 ? new (std::nothrow) uint8_t[m_ImageBufferBytes] : nullptr;
    if (m_pImageBuffer == nullptr) {
        m_ImageBufferBytes = 0;
        log(op, "%s: X2Camera::CCEstablishLink() no frame buffer! ", timeStamp());
        return failLink(ERR_OPENFAILED);
    }

    // Set on every link: a flag left from a camera with a cooler would send
    // cooler commands to one without.
    m_HasCooler = m_Api.IsZORVEXControlAvailable(handle, CONTROL_COOLER) == 0;
    m_Regulating = false;
    m_HasSpeed = m_Api.IsZORVEXControlAvailable(handle, CONTROL_SPEED) == 0;
    m_WheelFirstSlot = wheelFirstSlot(m_Api.GetZORVEXType(handle));

    std::fill(std::begin(m_BinValues), std::end(m_BinValues), 0);
    std::fill(std::begin(m_BinnedWidths), std::end(m_BinnedWidths), 0);
    std::fill(std::begin(m_BinnedHeights), std::end(m_BinnedHeights), 0);
    m_BinCount = 0;
    const struct {
        int bin;
        bool offered;
    } bins[] = {
        {1, true},
        {2, m_Api.IsZORVEXControlAvailable(handle, CAM_BIN2X2MODE) == 0},
        {3, m_Api.IsZORVEXControlAvailable(handle, CAM_BIN3X3MODE) == 0},
        {4, m_Api.IsZORVEXControlAvailable(handle, CAM_BIN4X4MODE) == 0},
    };
    for (const auto& entry : bins) {
        if (!entry.offered) continue;
        m_BinValues[m_BinCount] = entry.bin;
        m_BinnedWidths[m_BinCount] = static_cast<int32_t>(m_ImageWidth / uint32_t(entry.bin));
        m_BinnedHeights[m_BinCount] = static_cast<int32_t>(m_ImageHeight / uint32_t(entry.bin));
        ++m_BinCount;
    }
    // A bin chosen for the previous camera may not exist on this one.
    m_BinIndex = 0;
    m_BinnedWidth = m_BinnedWidths[0];
    m_BinnedHeight = m_BinnedHeights[0];

    setLinkedFlag(true);
    m_Exposing = false;
    m_Speed = 0;
    m_LastSpeed = -1;
    // Nothing was sent yet: the first exposure always goes out, a 0 s one too
    // (some cameras preset a long exposure of their own).
    m_ExposureSeconds = std::numeric_limits<double>::quiet_NaN();
    m_Api.SetZORVEXParam(handle, CONTROL_GAIN, m_Gain);
    m_Api.SetZORVEXParam(handle, CONTROL_OFFSET, m_Offset);
    m_LastGain = m_Gain;
    m_LastOffset = m_Offset;
    return 0;
}

int X2Camera::CCDisconnect(bool coolerOff) {
    HostLock lock(m_pMutex);
    OperationLog logged(*this, "CCDisconnect");
    if (m_Linked) {
        zorvex_handle* handle = m_CamHandle.load();
        if (coolerOff && m_HasCooler) m_Api.SetZORVEXParam(handle, CONTROL_COOLPWMSET, 0.0);
        m_Api.CancelZORVEXExposingAndReadout(handle);
        releaseCamera(m_Api, handle);
        setLinkedFlag(false);
        m_CamHandle = nullptr;
    }
    delete[] m_pImageBuffer;
    m_pImageBuffer = nullptr;
    m_ImageBufferBytes = 0;
    return 0;
}

void X2Camera::LoadAllOptions(const char* section) {
    log("LoadAllOptions", " LoadAllOptions  BEGIN ");
    // The section may be the selection field itself, which the read rewrites.
    char name[TEXT_SIZE];
    copyText(name, sizeof name, section);
    if (m_pSettings == nullptr) {
        copyText(m_SelectedCamera, TEXT_SIZE, NO_CAMERA);
        m_Gain = DEFAULT_GAIN;
        m_Offset = DEFAULT_OFFSET;
        m_ReadMode = m_DialogReadMode = 0;
        m_Rotate = 0;
        return;
    }
    char selected[TEXT_SIZE] = {};
    m_pSettings->readString(name, "Selected Device", NO_CAMERA, selected, int(TEXT_SIZE));
    copyText(m_SelectedCamera, TEXT_SIZE, selected);
    m_Gain = m_pSettings->readInt(name, "Gain", DEFAULT_GAIN);
    m_Offset = m_pSettings->readInt(name, "Offset", DEFAULT_OFFSET);
    m_ReadMode = m_DialogReadMode = m_pSettings->readInt(name, "Read Mode", 0);
    m_Rotate = m_pSettings->readInt(name, "Rotate", 0);
}

void X2Camera::SaveAllOptions(const char* section) {
    if (m_pSettings == nullptr) return;
    char name[TEXT_SIZE];
    copyText(name, sizeof name, section);
    m_pSettings->writeString(name, "Selected Device", m_SelectedCamera);
    m_pSettings->writeInt(name, "Gain", m_Gain);
    m_pSettings->writeInt(name, "Offset", m_Offset);
    m_pSettings->writeInt(name, "Read Mode", m_ReadMode);
    m_pSettings->writeInt(name, "Rotate", m_Rotate);
}

}  // namespace x2
