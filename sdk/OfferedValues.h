// What a camera says it takes, as a program reads it through the exports:
// a control's value inside the range GetControlMinMaxStepValue reports, a
// bin mode and a depth its availability offers. The setting exports refuse
// anything else before the camera sees it, so that no value is answered as
// taken and then cut, clamped or ignored.
#pragma once

#include <cstdint>

class ZRVBASE;

// Whether SetZORVEXParam sets the control (on a camera that offers it);
// every other id takes no value through it.
bool ControlTakesValues(uint32_t controlId);

// Controls the library carries out on the host (picture processing,
// automatic exposure, the virtual camera): no camera reports them, and they
// work on every camera.
bool HostControl(uint32_t controlId);

// The range GetZORVEXParamMinMaxStep reports: the camera's, for a control
// SetZORVEXParam sets or a reading of the cooler or the wheel's slot count
// (the range it reads in), when the camera answers it with all three numbers
// written and min <= max, and has the control where SetZORVEXParam asks (the
// host's controls it always has). False otherwise, the outputs untouched: a
// range of a control the camera lacks would name values SetZORVEXParam
// refuses.
bool ReportedRange(ZRVBASE& camera, uint32_t controlId, double* min, double* max, double* step);

// True when the camera reports no range for the control, or the value lies
// inside the one it reports (asked at the time of the set: some ranges
// follow the stream mode).
bool InsideReportedRange(ZRVBASE& camera, uint32_t controlId, double value);

// Equal factors of 1 to 4 whose CAM_BINnXnMODE the camera reports
// available; any other pair only on a camera that bins other pairs itself.
bool BinModeOffered(ZRVBASE& camera, uint32_t xbin, uint32_t ybin);

// 8 or 16 where CAM_BITS8 or CAM_BITS16 is available, or a depth on the
// grid of the range the camera reports for CONTROL_BITSMODE.
bool DepthOffered(ZRVBASE& camera, uint32_t bits);
