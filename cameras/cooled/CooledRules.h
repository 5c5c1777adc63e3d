// Setters, limits and availability lists the large cooled classes share.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledGain.h"
#include "cameras/usb3/ControlTable.h"

class ZRVBASE;

namespace cooled {

// camoffset, then block A8 with the offset times 16.
uint32_t SendOffset(ZRVBASE& camera, void* handle, double offset);
// Block A3's field: whole microseconds as a 32-bit unsigned count (an hour
// is past INT32_MAX), clamped to it; 0 for a negative or non-finite value.
uint32_t ExposureField(double microseconds);
// camtime, then block A3 with the microseconds; marks the exposure changed.
uint32_t SendExposure(ZRVBASE& camera, void* handle, double microseconds);
// A class's GetControlMinMaxStepValue: the range `limits` gives a control
// the class offers. One it does not offer has none (-1, the outputs
// untouched), whatever the table holds: no range is read for a control that
// refuses every value.
uint32_t OfferedLimits(ZRVBASE& camera, const ControlTable& limits, uint32_t controlId, double* min, double* max,
                       double* step);
// Refused (-1) when the class does not offer the control; else block A5.
uint32_t SendUSBTraffic(ZRVBASE& camera, void* handle, uint32_t traffic);
// Block A9: 255 when on, else 0; a switch-off in single-frame mode is not
// sent (DDRStaysOn).
uint32_t SendDDR(ZRVBASE& camera, void* handle, double on);
// Single frames come out of the DDR: in single-frame mode a switch-off is
// logged and not sent, so writing back what CONTROL_DDR reads (0 there)
// never stops them. True when the switch is not to be sent.
bool DDRStaysOn(const ZRVBASE& camera, bool on, const char* name);
// Block A4Ex of a gain; 0 whatever the transfer answers.
uint32_t SendGain(ZRVBASE& camera, void* handle, const GainBlock& block);
// A white-balance channel of a colour class: stored, then the gain in force
// sent again with it. 0.
uint32_t SetWhiteBalance(ZRVBASE& camera, void* handle, double* channel, double value);
// Bins 2, 3, 4 (same in both directions) or 1 for any other pair, when the
// class offers the mode; the bins stay otherwise. The availability answer.
uint32_t ChooseBins(ZRVBASE& camera, uint32_t xbin, uint32_t ybin);

const ControlTable& LimitsA();      // ZRVK42BASE, ZRVK42M
const ControlTable& LimitsB();      // ZRVK42C, ZRVK58CTALO
const ControlTable& TaloMonoLimits();
const ControlTable& ListC();
const ControlTable& ListM();
const ControlTable& ListTaloC();
const ControlTable& ListTaloM();
// The later models: table 1 (offset 0..255, speed 0..1) by gain maximum,
// table 2 (gain 0..703, offset 0..100, speed 0..3); list 1 with the Bayer
// code, list 2 without colour controls.
const ControlTable& LaterLimits1Gain339();
const ControlTable& LaterLimits1Gain170();
const ControlTable& LaterLimits2();
const ControlTable& LaterList1();
const ControlTable& LaterList2();

}  // namespace cooled
