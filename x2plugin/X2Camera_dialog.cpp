// The settings dialog: choosing the camera, gain, offset, read mode and
// rotation; a live refresh while it is open; and the small pixel dialog.
#include <cstdio>

#include "x2plugin/DialogWidgets.h"
#include "x2plugin/ProcessState.h"
#include "x2plugin/X2Camera.h"
#include "x2plugin/X2CameraSupport.h"
#include "x2plugin/host/HostCodes.h"

namespace x2 {
namespace {

constexpr size_t EVENT_NAME_SIZE = 1001;  // event names are compared on at most 1000 characters
constexpr int NEW_PIXEL_X = 10;
constexpr int NEW_PIXEL_Y = 20;
constexpr uint16_t NO_SUCH_READ_MODE = uint16_t(ZORVEX_ERROR);  // as the 16-bit read-mode exports answer it

// Borrows the host's dialog service for one dialog; the host is asked a
// second time when its first answer is none. Given back on every path.
class DialogSession {
public:
    DialogSession(TheSkyXFacadeForDrivers* facade, X2GUIEventInterface* events) : m_facade(facade) {
        if (m_facade == nullptr) return;
        m_facade->dialogService(DIALOG_SERVICE_GET, events, &m_service);
        if (m_service == nullptr) m_facade->dialogService(DIALOG_SERVICE_GET, events, &m_service);
    }
    ~DialogSession() {
        if (m_service != nullptr) m_facade->dialogService(DIALOG_SERVICE_RELEASE, nullptr, &m_service);
    }
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    ModalDialogService* service() const { return m_service; }

private:
    TheSkyXFacadeForDrivers* m_facade;
    ModalDialogService* m_service = nullptr;
};

int intValue(DialogExchange& exchange, const char* widget, const char* property) {
    int value = 0;
    exchange.intProperty(widget, property, value);
    return value;
}

void setRange(DialogExchange& exchange, const char* widget, int minimum, int maximum) {
    exchange.setIntProperty(widget, ui::MINIMUM, minimum);
    exchange.setIntProperty(widget, ui::MAXIMUM, maximum);
}

}  // namespace

X2GUIEventInterface* X2Camera::eventView() {
    void* view = nullptr;
    queryAbstraction(GUI_EVENT_ID, &view);
    return static_cast<X2GUIEventInterface*>(view);
}

int X2Camera::initModalSettingsDialog() { return 0; }

int X2Camera::execModalSettingsDialog() {
    const char* op = "execModalSettingsDialog";
    log(op, "%s: X2Camera::execModalSettingsDialog() start... ", timeStamp());
    DialogSession session(m_pFacade, eventView());
    ModalDialogService* service = session.service();
    if (service == nullptr) return ERR_NOUI;
    int result = service->loadLayout(ui::SETTINGS_LAYOUT, DEVICE_KIND_CAMERA, m_InstanceIndex);
    if (result != 0) return result;
    DialogExchange* exchange = service->exchange();
    if (exchange == nullptr) return ERR_NOUI;

    // Every opening looks for cameras again.
    startSdkOnce(m_Api);
    rescanCameras(m_Api);
    char id[TEXT_SIZE];
    for (int i = 0; i < listedCameras(); ++i) {
        cameraIdAt(i, id);
        exchange->appendItem(ui::CAMERA_LIST, id);
    }
    if (g_CameraCount.load() <= 0) exchange->appendItem(ui::CAMERA_LIST, "No ZRV Devices Detected!");
    selectCamera(*exchange, m_SelectedCamera);
    m_DialogIndex = m_DialogLastIndex = exchange->currentIndex(ui::CAMERA_LIST);
    refreshSettingsControls(*exchange);

    bool pressedOK = false;
    result = service->exec(pressedOK);
    if (result != 0) return result;
    if (pressedOK) {
        m_Gain = intValue(*exchange, ui::GAIN, ui::VALUE);
        m_Offset = intValue(*exchange, ui::OFFSET, ui::VALUE);
        m_ReadMode = m_DialogReadMode;
        m_Rotate = exchange->checked(ui::ROTATE);
        cameraIdAt(exchange->currentIndex(ui::CAMERA_LIST), m_SelectedCamera);
        if (mayRotate(m_SelectedCamera)) {
            if (m_Rotate == 1) m_RotateCapable = true;
        } else {
            m_RotateCapable = false;
            m_Rotate = 0;
        }
        SaveAllOptions(m_SelectedCamera);
    }
    log(op, "%s: X2Camera::execModalSettingsDialog() selected camera: %s end... ", timeStamp(), m_SelectedCamera);
    return 0;
}

void X2Camera::selectCamera(DialogExchange& exchange, const char* id) {
    const int index = findCameraId(id);
    if (index >= 0) exchange.setCurrentIndex(ui::CAMERA_LIST, index);
}

void X2Camera::showStandardMode(DialogExchange& exchange) {
    exchange.setText(ui::READ_MODE_NAME, "1/1:STANDARD MODE");
    setRange(exchange, ui::READ_MODE, 0, 0);
    exchange.setEnabled(ui::READ_MODE, false);
}

// The stored read mode may lie outside the modes this camera has.
void X2Camera::showReadModeName(DialogExchange& exchange) {
    if (m_DialogReadMode < 0 || m_DialogReadMode >= m_ReadModeCount) {
        exchange.setText(ui::READ_MODE_NAME, "1/1:STANDARD MODE");
        return;
    }
    char text[TEXT_SIZE + 32];
    std::snprintf(text, sizeof text, "%d/%d:%s", m_DialogReadMode + 1, m_ReadModeCount,
                  m_ReadModeNames[m_DialogReadMode]);
    exchange.setText(ui::READ_MODE_NAME, text);
}

// Fills the controls for the camera shown in the list, reading its settings
// (also when the dialog is then cancelled) and asking the camera for its
// ranges and read modes.
void X2Camera::refreshSettingsControls(DialogExchange& exchange) {
    m_DialogTicks = 0;
    char id[TEXT_SIZE];
    if (g_CameraCount.load() <= 0 || !cameraIdAt(exchange.currentIndex(ui::CAMERA_LIST), id)) {
        for (const char* widget : {ui::READ_MODE, ui::GAIN, ui::OFFSET}) {
            exchange.setIntProperty(widget, ui::VALUE, 0);
            exchange.setEnabled(widget, false);
        }
        exchange.setChecked(ui::ROTATE, 0);
        exchange.setEnabled(ui::ROTATE, false);
        return;
    }
    LoadAllOptions(id);
    copyText(m_DialogCameraId, TEXT_SIZE, id);

    // Held, not merely opened: another object may have linked this camera,
    // and the look at its ranges must not close it under that object.
    const bool linked = m_Linked;
    zorvex_handle* handle = linked ? m_CamHandle.load() : holdCamera(m_Api, m_DialogCameraId);
    if (handle == nullptr) return;

    m_GainMin = m_GainMax = m_GainStep = 0.0;
    m_OffsetMin = m_OffsetMax = m_OffsetStep = 0.0;
    m_ReadModeCount = 0;
    if (m_Api.IsZORVEXControlAvailable(handle, CONTROL_GAIN) == 0) {
        m_Api.GetZORVEXParamMinMaxStep(handle, CONTROL_GAIN, &m_GainMin, &m_GainMax, &m_GainStep);
        setRange(exchange, ui::GAIN, clampToInt(m_GainMin), clampToInt(m_GainMax));
    }
    if (m_Api.IsZORVEXControlAvailable(handle, CONTROL_OFFSET) == 0) {
        m_Api.GetZORVEXParamMinMaxStep(handle, CONTROL_OFFSET, &m_OffsetMin, &m_OffsetMax, &m_OffsetStep);
        setRange(exchange, ui::OFFSET, clampToInt(m_OffsetMin), clampToInt(m_OffsetMax));
    }
    for (int mode = 0; mode < MAX_READ_MODES; ++mode) {
        char* name = m_ReadModeNames[mode];
        std::memset(name, 0, TEXT_SIZE);
        const uint16_t found = m_Api.GetZORVEXReadModeName(handle, uint32_t(mode), name);
        name[TEXT_SIZE - 1] = '\0';
        if (found == NO_SUCH_READ_MODE || std::strcmp(name, "NON-EXIST") == 0) {
            name[0] = '\0';
            break;
        }
        ++m_ReadModeCount;
    }
    setRange(exchange, ui::READ_MODE, 0, m_ReadModeCount - 1);
    if (m_ReadModeCount > 1) {
        exchange.setIntProperty(ui::READ_MODE, ui::VALUE, m_ReadMode);
    } else {
        showStandardMode(exchange);
    }
    if (!linked) releaseCamera(m_Api, handle);

    if (mayRotate(id)) {
        exchange.setEnabled(ui::ROTATE, true);
        exchange.setChecked(ui::ROTATE, m_Rotate);
    } else {
        exchange.setChecked(ui::ROTATE, 0);
        exchange.setEnabled(ui::ROTATE, false);
    }
    exchange.setIntProperty(ui::GAIN, ui::VALUE, m_Gain);
    exchange.setIntProperty(ui::OFFSET, ui::VALUE, m_Offset);
    exchange.setEnabled(ui::GAIN, true);
    exchange.setEnabled(ui::OFFSET, true);
}

void X2Camera::uiEvent(DialogExchange* exchange, const char* event) {
    if (exchange == nullptr || event == nullptr) return;
    char name[EVENT_NAME_SIZE];
    copyText(name, sizeof name, event);
    if (std::strcmp(name, ui::ADD_ROW_EVENT) == 0) {
        onAddRow(*exchange);
    } else if (std::strcmp(name, ui::REMOVE_ROW_EVENT) == 0) {
        int row = -1;
        exchange->currentRow(ui::PIXEL_TABLE, row);
        if (row != -1) exchange->removeRow(ui::PIXEL_TABLE, row);
    } else if (std::strcmp(name, ui::TIMER_EVENT) == 0) {
        onTimer(*exchange);
    }
}

void X2Camera::onAddRow(DialogExchange& exchange) {
    int x = NEW_PIXEL_X, y = NEW_PIXEL_Y;
    bool pressedOK = false;
    doAddPixelDialogExample(x, y, pressedOK);
    if (!pressedOK) return;
    const int row = intValue(exchange, ui::PIXEL_TABLE, ui::ROW_COUNT);
    exchange.setIntProperty(ui::PIXEL_TABLE, ui::ROW_COUNT, row + 1);
    char text[16];
    std::snprintf(text, sizeof text, "%d", x);
    exchange.setTableCell(ui::PIXEL_TABLE, row, 0, text);
    std::snprintf(text, sizeof text, "%d", y);
    exchange.setTableCell(ui::PIXEL_TABLE, row, 1, text);
}

// Runs while the dialog is open: titles and ranges, the read mode chosen,
// and a camera chosen in the list, which takes effect at once.
void X2Camera::onTimer(DialogExchange& exchange) {
    char text[TEXT_SIZE + 32];
    char shown[TEXT_SIZE];
    cameraIdAt(exchange.currentIndex(ui::CAMERA_LIST), shown);
    std::snprintf(text, sizeof text, "Setting - %s", m_DisplayName);
    exchange.setText(ui::TITLE, text);

    if (g_CameraCount.load() > 0) {
        if (m_ReadModeCount > 1) {
            const bool shownIsSelected = std::strcmp(shown, m_SelectedCamera) == 0;
            if (!m_Linked && !shownIsSelected) exchange.setEnabled(ui::READ_MODE, true);
            if (m_DialogTicks > 1) {
                m_DialogReadMode = intValue(exchange, ui::READ_MODE, ui::VALUE);
                if (m_Linked && shownIsSelected) exchange.setEnabled(ui::READ_MODE, false);
            } else {
                exchange.setIntProperty(ui::READ_MODE, ui::VALUE, m_ReadMode);
                ++m_DialogTicks;
            }
            showReadModeName(exchange);
            setRange(exchange, ui::READ_MODE, 0, m_ReadModeCount - 1);
        } else {
            showStandardMode(exchange);
        }
    }

    const int gainMin = clampToInt(m_GainMin), gainMax = clampToInt(m_GainMax);
    std::snprintf(text, sizeof text, "  %d  - %d", gainMin, gainMax);
    exchange.setText(ui::GAIN_RANGE, text);
    setRange(exchange, ui::GAIN, gainMin, gainMax);
    const int offsetMin = clampToInt(m_OffsetMin), offsetMax = clampToInt(m_OffsetMax);
    std::snprintf(text, sizeof text, "  %d  - %d", offsetMin, offsetMax);
    exchange.setText(ui::OFFSET_RANGE, text);
    setRange(exchange, ui::OFFSET, offsetMin, offsetMax);

    if (g_CameraCount.load() > 1) {
        m_DialogIndex = exchange.currentIndex(ui::CAMERA_LIST);
        if (m_DialogIndex != m_DialogLastIndex) {
            if (m_Linked) CCDisconnect(true);
            refreshSettingsControls(exchange);
            m_DialogLastIndex = m_DialogIndex;
            cameraIdAt(m_DialogLastIndex, m_SelectedCamera);
            selectCamera(exchange, m_SelectedCamera);
        }
    }
}

int X2Camera::doAddPixelDialogExample(int& x, int& y, bool& pressedOK) {
    pressedOK = false;
    DialogSession session(m_pFacade, eventView());
    ModalDialogService* service = session.service();
    if (service == nullptr) return ERR_NOUI;
    int result = service->loadLayout(ui::ADD_PIXEL_LAYOUT, DEVICE_KIND_CAMERA, m_InstanceIndex);
    if (result != 0) return result;
    DialogExchange* exchange = service->exchange();
    if (exchange == nullptr) return ERR_NOUI;
    exchange->setIntProperty(ui::PIXEL_X, ui::VALUE, x);
    exchange->setIntProperty(ui::PIXEL_Y, ui::VALUE, y);
    result = service->exec(pressedOK);
    if (result != 0) return result;
    x = intValue(*exchange, ui::PIXEL_X, ui::VALUE);
    y = intValue(*exchange, ui::PIXEL_Y, ui::VALUE);
    log("doAddPixelDialogExample", "%s: X2Camera::doAddPixelDialogExample() end... ", timeStamp());
    return 0;
}

}  // namespace x2
