// The control table: availability, set, get and range of each CONTROL_ID,
// routed to the camera object's operations. Unknown ids never reach the
// camera object.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>

#include "sdk/ControlValue.h"
#include "sdk/ExportGuard.h"
#include "core/Log.h"
#include "sdk/OfferedValues.h"
#include "sdk/StartReadings.h"
#include "sdk/TransferWatch.h"
#include "sdk/ZORVEX3A.h"
#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace {

constexpr uint16_t AMPV_CAMERA_PID = 0x4201;  // the one camera whose amplifier also has an FPGA switch
constexpr uint16_t FPGA_REGISTER_AMPV = 0x24;

// Availability only: the library attaches no set or get to these.
constexpr double UNSUPPORTED = ZORVEX_PARAM_UNSUPPORTED;

uint32_t setAmpv(CYDEV& d, ZRVBASE& camera, void* handle, double value) {
    const uint32_t result = camera.SetAMPV(handle, value);
    if (d.pid == AMPV_CAMERA_PID) {
        ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|ZRVK32 CONTROL_AMPV %f", value);
        if (value == 1.0 || value == 2.0) {
            const uint16_t on = value == 1.0 ? 0 : 1;
            camera.VendRequestWrite(handle, REQ_FPGA_REGISTER, on, FPGA_REGISTER_AMPV, 0, nullptr);
        }
    }
    ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_AMPV %f", value);
    return result;
}

// The virtual camera exists for CyUSB cameras only; its component is made on
// first use.
uint32_t setVcam(CYDEV& d, ZRVBASE& camera, void* handle, double value) {
    if (camera.usbtype != ZORVEX_USBTYPE_CYUSB) return ZORVEX_ERROR;
    if (d.vcamready.load() == 0) {
        if (VirutalCamInit(static_cast<zorvex_handle*>(handle)) == ZORVEX_SUCCESS) {
            d.vcamready = 1;
            ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|VirutalCam init success!");
        } else {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|VirutalCam init failed!");
        }
    }
    return camera.SetVcamOnoff(handle, value);
}

// The countdown, and with it the read's wait, follows the exposure the
// camera took, read back after the set, not the one asked.
uint32_t setExposure(ZRVBASE& camera, void* handle, double v) {
    const uint32_t result = camera.SetChipExposeTime(handle, v);
    camera.SetRemainingExposeTime(handle, camera.GetChipExposeTime(handle));
    return result;
}

uint32_t setParam(CYDEV& d, ZRVBASE& camera, void* handle, uint32_t id, double v) {
    const int64_t i = TruncateControlValue<int64_t>(v);
    switch (id) {
    case CONTROL_BRIGHTNESS: return camera.SetBrightness(handle, v);
    case CONTROL_CONTRAST: return camera.SetContrast(handle, v);
    case CONTROL_WBRED: return camera.SetChipWBRed(handle, v);
    case CONTROL_WBBLUE: return camera.SetChipWBBlue(handle, v);
    case CONTROL_WBGREEN: return camera.SetChipWBGreen(handle, v);
    case CONTROL_GAMMA: return camera.SetGamma(handle, v);
    case CONTROL_GAIN: return camera.SetChipGain(handle, v);
    case CONTROL_OFFSET: return camera.SetChipOffset(handle, v);
    case CONTROL_EXPOSETIME: return setExposure(camera, handle, v);
    case CONTROL_SPEED: return camera.SetChipSpeed(handle, static_cast<uint32_t>(i));
    case CONTROL_USBTRAFFIC: return camera.SetChipUSBTraffic(handle, static_cast<uint32_t>(i));
    case CONTROL_DEROWNOISE: return camera.DeChipRowNoise(handle, static_cast<uint32_t>(i));
    case CONTROL_COOLPWMSET: return camera.SetChipCoolPWM(handle, v);
    case CONTROL_CFWORDER: {
        char order = static_cast<char>(TruncateControlValue<int32_t>(v) & 0xFF);
        return camera.SendOrder2CFW(handle, &order, 1);
    }
    case CONTROL_COOLER:
        ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|call AutoTempControl|COOLER value = %lf", v);
        return camera.AutoTempControl(handle, v);
    case CAM_GPSON: return camera.SetGPSOn(handle, static_cast<uint8_t>(i));
    case CAM_IGNOREOVERSCANAREA: return camera.IgnoreOverscanArea(i == 1 ? 1 : 0);
    case CONTROL_AUTOWHITEBALANCE: return camera.SetAutoWhiteBalance(handle, v);
    case CONTROL_AECAGC: return camera.SetAECAGCMode(handle, v);
    case CONTROL_FOCUSCANDY: return camera.SetFocusCandy(handle, v);
    case CONTROL_AMPV: return setAmpv(d, camera, handle, v);
    case CONTROL_VCAM: return setVcam(d, camera, handle, v);
    case CONTROL_VIEWMODE: {
        const uint32_t result = camera.SetCamViewMode(handle, v);
        ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|ViewMode init");
        return result;
    }
    case CONTROL_DDR: return camera.SetDDR(handle, v);
    case CONTROL_LPMODE: return camera.SetLPMode(handle, v);
    case CONTROL_GUIDEMODE: return camera.SetGuideModeOnOff(handle, v);
    default: return ZORVEX_ERROR;
    }
}

// A success that changes what the camera sends: every camera control, and
// of the host's the two the camera applies to its readout (the overscan
// margins a region is placed by, the amplifier).
bool countsAsChange(uint32_t id) {
    return !HostControl(id) || id == CAM_IGNOREOVERSCANAREA || id == CONTROL_AMPV;
}

// The camera controls that read back the value in force, as set (to the
// camera's step): a value equal to the reading asks for nothing new. The
// others read another quantity (CONTROL_DDR the frame memory's fill level,
// CONTROL_AMPV the amplifier's state where 0 hands it to the exposure), or
// nothing.
bool readsWhatIsSet(uint32_t id) {
    constexpr uint32_t SAME[] = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED,      CONTROL_WBBLUE,
                                 CONTROL_WBGREEN,    CONTROL_GAMMA,    CONTROL_GAIN,       CONTROL_OFFSET,
                                 CONTROL_EXPOSETIME, CONTROL_SPEED,    CONTROL_USBTRAFFIC, CAM_GPSON,
                                 CONTROL_GUIDEMODE};
    return std::find(std::begin(SAME), std::end(SAME), id) != std::end(SAME);
}

// The cooler and the filter wheel leave the frames alone: a program that
// drives them during a readout is not held up by it. Every other control
// may change what a frame read reports, cuts or sends.
bool changesFrames(uint32_t id) {
    return id != CONTROL_COOLER && id != CONTROL_COOLPWMSET && id != CONTROL_CFWORDER;
}

// Readings the camera's devices give (cooler, wheel, buffer fill, the
// sensors): no setting changes them, and a reading may ask the camera.
bool deviceReading(uint32_t id) {
    constexpr uint32_t DEVICE[] = {CONTROL_COOLTEMP,    CONTROL_COOLPWM,       CONTROL_CFWORDER, CONTROL_COOLER,
                                   CAM_SENSORTEMP,      CONTROL_CFWSLOTSNUM,   CAM_HUMIDITY,     CAM_PRESSURE,
                                   CONTROL_DDRBUFFERCAP};
    return std::find(std::begin(DEVICE), std::end(DEVICE), id) != std::end(DEVICE);
}

// A value outside the range the camera reports, or a depth it does not
// offer, is not one the camera can take.
bool takesValue(ZRVBASE& camera, uint32_t id, double v) {
    if (!InsideReportedRange(camera, id, v)) return false;
    if (id != CONTROL_BITSMODE) return true;
    return v == std::trunc(v) && DepthOffered(camera, TruncateControlValue<uint32_t>(v));
}

double logWhiteBalance(uint32_t id, double value) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXParam|  default RGB gain ID:VALUE %d : %f", id, value);
    return value;
}

double cfwStatus(ZRVBASE& camera, void* handle) {
    char status = 0;
    if (camera.GetCFWStatus(handle, &status) != 0) return UNSUPPORTED;
    return static_cast<signed char>(status);
}

double getParam(ZRVBASE& camera, void* handle, uint32_t id) {
    switch (id) {
    case CONTROL_BRIGHTNESS: return camera.GetBrightness();
    case CONTROL_CONTRAST: return camera.GetContrast();
    case CONTROL_WBRED: return logWhiteBalance(id, camera.GetChipWBRed(handle));
    case CONTROL_WBBLUE: return logWhiteBalance(id, camera.GetChipWBBlue(handle));
    case CONTROL_WBGREEN: return logWhiteBalance(id, camera.GetChipWBGreen(handle));
    case CONTROL_GAMMA: return camera.GetGamma();
    case CONTROL_GAIN: return camera.GetChipGain(handle);
    case CONTROL_OFFSET: return camera.GetChipOffset(handle);
    case CONTROL_EXPOSETIME: return camera.GetChipExposeTime(handle);
    case CONTROL_SPEED: return camera.GetChipSpeed(handle);
    case CONTROL_BITSMODE: return camera.GetChipBitsMode(handle);
    case CONTROL_USBTRAFFIC: return camera.GetChipUSBTraffic(handle);
    case CONTROL_DEROWNOISE: return camera.rownoiseon;
    case CONTROL_COOLTEMP: return camera.GetChipCoolTemp(handle);
    case CONTROL_COOLPWM: return camera.GetChipCoolPWM(handle);
    case CONTROL_CFWORDER: return cfwStatus(camera, handle);
    case CONTROL_COOLER: return camera.GetChipCoolTargetTemp(handle);
    case CAM_SENSORTEMP: return camera.GetChipCoolTemp(handle);
    case CAM_GPSON: return camera.gpson == 1 ? 1.0 : 0.0;
    case CONTROL_AMPV: return camera.GetAMPV();
    case CONTROL_VCAM: return camera.GetVcamOnoff();
    case CONTROL_VIEWMODE: return camera.GetCamViewModeStatus();
    case CONTROL_CFWSLOTSNUM: {
        const double slots = camera.GetCFWSlotsNum(handle);
        ZLOG("ZORVEX|ZORVEX|GetZORVEXParam|CONTROL_CFWSLOTSNUM %f", slots);
        return slots;
    }
    case CONTROL_DDR: return camera.GetDDRBufferValue(handle);
    case CONTROL_LPMODE: return camera.GetLPMode();
    case CONTROL_GUIDEMODE: return camera.Getzrvg2GuidePortOnoff();
    case CONTROL_DDRBUFFERCAP: return camera.GetDDRLevel(handle);
    case CONTROL_DDRLIMIT: return camera.GetApproxDDRTarget(handle);
    case CONTROL_OUTPUTBITS: return camera.GetOutputBits();
    case CONTROL_VALUE56: return camera.GetValue56();
    case CAM_HUMIDITY: {
        double humidity = 0.0;
        camera.GetChipHumidity(handle, &humidity);
        return humidity;
    }
    case CAM_PRESSURE: {
        double pressure = 0.0;
        camera.GetChipPressure(handle, &pressure);
        return pressure;
    }
    default: return UNSUPPORTED;
    }
}

// The camera holds `value` of a control that reads what is set; the
// countdown of an exposure follows the exposure read back, as after a set.
// The library's own steps send only a value other than the reading (or
// one whose last set failed).
bool controlHeld(ZRVBASE& camera, void* handle, uint32_t id, double value) {
    if (!readsWhatIsSet(id)) return false;
    const double reading = getParam(camera, handle, id);
    if (reading == UNSUPPORTED) return false;
    if (!camera.held.ControlHeld(id, value, reading, OwnStepRunning())) return false;
    if (id == CONTROL_EXPOSETIME) camera.SetRemainingExposeTime(handle, reading);
    return true;
}

// A set taken: what the control reads after it. A camera control without
// such a reading (the amplifier, the overscan margins) may change how the
// others are sent: they go out again the next time. The host's own
// switches (automatic steps, focus measure, display) change none. A failed
// set may leave the value read as set though the camera never took it: the
// next one goes to the camera.
uint32_t setAndNote(CYDEV& d, ZRVBASE& camera, void* handle, uint32_t id, double value) {
    const uint32_t result = setParam(d, camera, handle, id, value);
    if (result != 0) {
        if (readsWhatIsSet(id)) camera.held.NoteFailedControl(id);
        return result;
    }
    if (readsWhatIsSet(id)) {
        camera.held.NoteControl(id, value, getParam(camera, handle, id));
    } else if (countsAsChange(id)) {
        camera.held.ForgetGeometry();
    }
    return result;
}

}  // namespace

extern "C" ZORVEX_API uint32_t IsZORVEXControlAvailable(zorvex_handle* handle, uint32_t controlId) {
    return standardGuard(handle, [&](uint32_t index) { return cydev[index].qcam->IsControlOffered(controlId); });
}

// A value that is not finite means nothing to any control and reaches no
// camera (a NaN cooler target would drive it at full power); nor does one
// the camera does not take, which it would cut, clamp or ignore while the
// control read it back as set. A value the camera holds is no change.
extern "C" ZORVEX_API uint32_t SetZORVEXParam(zorvex_handle* handle, uint32_t controlId, double value) {
    return standardGuard(handle, [&](uint32_t index) {
        if (!std::isfinite(value)) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_ID=%d value %f refused", controlId, value);
            return ZORVEX_ERROR;
        }
        if (!ControlTakesValues(controlId)) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_ID=%d takes no value here, refused", controlId);
            return ZORVEX_ERROR;
        }
        CYDEV& d = cydev[index];
        // A camera control the camera does not have reaches no camera.
        if (!HostControl(controlId) && d.qcam->IsChipHasFunction(controlId) == ZORVEX_ERROR) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_ID=%d not available, refused", controlId);
            return ZORVEX_ERROR;
        }
        if (!takesValue(*d.qcam.load(), controlId, value)) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_ID=%d value %f not taken by the camera, refused", controlId,
                 value);
            return ZORVEX_ERROR;
        }
        if (!changesFrames(controlId)) {
            const TransferWatch watch(d);
            return watch.Checked(setParam(d, *d.qcam.load(), handle, controlId, value), "SetZORVEXParam");
        }
        if (controlId == CONTROL_BITSMODE) return changeDepth(index, handle, TruncateControlValue<uint32_t>(value));
        // The value in force is no change.
        return changeSettingUnlessHeld(
            index, [&](ZRVBASE& camera) { return controlHeld(camera, handle, controlId, value); },
            [&](ZRVBASE& camera) { return setAndNote(d, camera, handle, controlId, value); },
            countsAsChange(controlId) && !OwnStepRunning());
    });
}

extern "C" ZORVEX_API double GetZORVEXParam(zorvex_handle* handle, uint32_t controlId) {
    return exportGuard<double>(handle, 0.0, answer(0.0), answer(UNSUPPORTED), [&](uint32_t index) {
        ZRVBASE& camera = *cydev[index].qcam.load();
        if (deviceReading(controlId)) return getParam(camera, handle, controlId);
        const auto fresh = [&] { return getParam(camera, handle, controlId); };
        if (controlId == CONTROL_BITSMODE) {
            return ReadingOf(index, fresh, [](const FrameReadings& r) { return r.bitsMode; });
        }
        if (controlId == CONTROL_OUTPUTBITS) {
            return ReadingOf(index, fresh, [](const FrameReadings& r) { return r.outputBits; });
        }
        return underSettingsLock(index, fresh);
    });
}

// The range goes into local copies of the caller's values, so a null
// pointer is never written or read; the log shows what the caller receives.
// A control without a range leaves them as they were.
extern "C" ZORVEX_API uint32_t GetZORVEXParamMinMaxStep(zorvex_handle* handle, uint32_t controlId, double* min,
                                                        double* max, double* step) {
    double values[3] = {valueAt(min), valueAt(max), valueAt(step)};
    const uint32_t result = standardGuard(handle, [&](uint32_t index) {
        return underSettingsLock(index, [&] {
            return ReportedRange(*cydev[index].qcam.load(), controlId, &values[0], &values[1], &values[2])
                       ? 0u
                       : ZORVEX_ERROR;
        });
    });
    double* out[3] = {min, max, step};
    for (int k = 0; k < 3; ++k) {
        if (out[k] != nullptr) *out[k] = values[k];
    }
    ZLOG("ZORVEX|ZORVEX|GetZORVEXParamMinMaxStep|GetZORVEXParamMinMaxStep|CONTROL_ID=%d  min=%f max=%f step=%f",
         controlId, values[0], values[1], values[2]);
    return result;
}
