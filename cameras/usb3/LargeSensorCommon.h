// What the cooled colour bases with FPGA-timed large sensors and a sensor
// mirror (ZRVG3K67BASE, ZRVG3K29BASE) share beyond the register kit of
// ZRVG3COOLBASE: their control offers, the bin-mode choice, the region
// check, the settings sequence of their initialisation, and the wait for a
// warm-up frame in the DDR after a region change.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cameras/usb3/ControlTable.h"

class ZRVBASE;
class ZRVG3BASE;

namespace largesensor {

// Picture, gain, offset, exposure, depth, traffic, cooler, 1x1 and 2x2
// binning, 8/16 bits, overscan switch, amplifier, virtual camera, DDR
// controls, single and live frames, colour and the Bayer code.
std::vector<ControlTable::Offered> ColourOffers();

// Equal factors 1..4 when the model offers them; any other pair falls back
// to 1x1 when offered. Refusals keep the factors and answer the
// availability. `name` is the log word of the class.
uint32_t SelectBinMode(ZRVBASE& camera, const char* name, uint32_t xbin, uint32_t ybin);

// The region (binned pixels) lies on the image once binned, in 64 bits so
// that no sum wraps; logs the refusal otherwise (with the image's size in
// the line when `sizesInLog`).
bool RegionOnImage(const ZRVBASE& camera, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                   uint32_t ysize, bool sizesInLog = false);

// The frame is the sensor's full width: a region starting `startX` into it
// (unbinned) must end inside it; logs the refusal otherwise.
bool OutputHoldsRegion(const char* name, uint32_t startX, uint32_t width, uint32_t outputWidth);

// Records an accepted region (binned pixels) as the region in force, which
// the depth setters program again and a stop or cancel keeps.
void KeepRegion(ZRVBASE& camera, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);

// The initialisation's settings in order (speed, the whole image always,
// traffic, gain, offset, depth, exposure, white balance), each other step
// only when its control is offered; the first failure is logged and
// answered. `gain` replaces the gain step when given (it is not checked).
uint32_t ApplySettings(ZRVBASE& camera, void* handle, const char* name, const std::function<void()>& gain = nullptr);

// After a warm-up exposure started: waits for the DDR level to leave 0,
// then until two readings 200 ms apart agree. Ends early on flagquit; false
// (logged) when the level did not settle within the exposure plus the
// single-frame time-out.
struct WarmUpLogs {
    const char* empty;
    const char* settling;  // takes the level
    const char* late;
};
bool AwaitWarmUpFrame(ZRVG3BASE& camera, void* handle, double exposureUs, const WarmUpLogs& logs);

// Milliseconds a DDR wait may take for an exposure of `exposureUs`.
double DDRWaitLimitMs(const ZRVBASE& camera, double exposureUs);
// Milliseconds the DDR wait of a single-frame read may take from now: the
// exposure still to run, then the single-frame time-out, so that the read
// ends at the exposure plus its limit however late it starts. An attempt
// made again after its wait gave up keeps the first attempt's limit.
double SingleReadLimitMs(const ZRVBASE& camera, void* handle);

}  // namespace largesensor
