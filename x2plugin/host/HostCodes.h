// Result codes, interface ids and fixed numbers the host and the plug-in
// exchange. Only the values the adapter answers or compares are here.
#pragma once

namespace x2 {

// Host result codes (0 is success).
constexpr int ERR_NOPIXELSIZE = 200;
constexpr int ERR_OPENFAILED = 201;
constexpr int ERR_CMDFAILED = 206;
constexpr int ERR_NOUI = 211;
constexpr int ERR_NOLINK = 215;
constexpr int ERR_NOCAMERASELECTED = 225;
constexpr int ERR_NOTAVAILABLE = 11000;

// The kind of device this plug-in drives, as the host counts them (a camera).
constexpr int DEVICE_KIND_CAMERA = 3;

// The host asks for optional interfaces by name: the host maker's reversed
// domain followed by the interface's own name. The neutral value below works
// with our own host stand-in; a build for the real host sets its prefix here.
#define X2_INTERFACE_ID_PREFIX "org.example"

constexpr const char* MODAL_SETTINGS_DIALOG_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.ModalSettingsDialogInterface/1.0";
constexpr const char* GUI_EVENT_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.X2GUIEventInterface/1.0";
constexpr const char* SUBFRAME_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.SubframeInterface/1.0";
constexpr const char* NO_SHUTTER_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.NoShutterInterface/1.0";
constexpr const char* PIXEL_SIZE_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.PixelSizeInterface/1.0";
constexpr const char* FILTER_WHEEL_MOVE_TO_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.FilterWheelMoveToInterface/1.0";
constexpr const char* EXTENDED_CAMERA_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.ExtendedCameraInterface/1.0";
constexpr const char* ADD_FITS_KEY_ID = X2_INTERFACE_ID_PREFIX ".TheSkyX.AddFITSKeyInterface/1.0";

// Requests of the facade's dialog-service operation.
constexpr int DIALOG_SERVICE_GET = 101;
constexpr int DIALOG_SERVICE_RELEASE = 102;

}  // namespace x2
