// What the classes with a 16-bit-addressed sensor share whatever their base
// (the sensor-timed ZRVG3SENSORBASE or the FPGA-timed cooled DDR bases):
// sensor register writes, the region rules and the readout window of a
// SensorWindow, the depth switch and the stored settings.
#pragma once

#include <cstdint>
#include <vector>

#include "cameras/usb3/SensorTiming.h"

class ZRVG3BASE;

// The readout window of a sensor with 16-bit register addresses, as a
// family describes it. Live, the window follows the region (its start and
// size on multiples of `step`); single, the sensor reads its full window.
// The frame has `leadColumns` and `leadRows` before the first image pixel.
struct SensorWindow {
    struct Write {
        uint16_t reg;
        uint8_t value;
    };
    uint32_t step;
    uint32_t leadColumns, leadRows;
    uint32_t liveWindowColumns, liveWindowRows;  // read beyond the rounded region
    bool liveOddWidth;                           // the live width has bit 0 set instead
    uint32_t liveColumns, liveRows;              // frame beyond the rounded region
    uint32_t singleWindowColumns, singleWindowRows, singleColumns, singleRows;
    uint32_t vmaxOverRows;  // frame length beyond the frame's rows
    sensortiming::LineBases lineBases;
    std::vector<Write> before;            // fixed writes, in order
    uint16_t regY, regHeight, regX, regWidth;  // two bytes each, written in this order
};

// What a sensor class's constructor sets besides the defaults every one of
// them shares (single-frame mode, 20 ms, offset 0, white balance 64, one
// channel, no reader running, one frame dropped after a change).
struct SensorData {
    uint32_t width, height;  // image pixels, also the first region
    double pixelUm;          // square pixels
    double chipWidthMm, chipHeightMm;
    uint32_t bits;           // cambits
    uint32_t bayer;          // Bayer code of the colour models
    uint32_t traffic;
    uint32_t speed;
    double gain;
};

namespace sensorops {

// The data and the shared defaults into the camera's fields.
void ApplySensorData(ZRVG3BASE& camera, const SensorData& data);

// One sensor register (request 0xB8; wValue is the bank or 0 by sensor).
uint32_t WriteSensorReg(ZRVG3BASE& camera, void* handle, uint16_t wValue, uint16_t reg, uint8_t value);
// `bytes` bytes of `value`, low byte first, into consecutive registers.
void WriteSensorRegs(ZRVG3BASE& camera, void* handle, uint16_t wValue, uint16_t firstReg, uint32_t value, int bytes);

// The region (binned pixels) lies on the sensor once binned; logs the
// refusal under `name` otherwise.
bool RegionOnSensor(const ZRVG3BASE& camera, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                    uint32_t ysize);
// An accepted region request (binned pixels): the region in unbinned
// pixels, the frame size rounded as the readout window is (roundedX x
// roundedY unbinned pixels), the last request with depth and binning, the
// effective area, no overscan, reading progress done, the change flag.
void AcceptRegion(ZRVG3BASE& camera, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, uint32_t roundedX,
                  uint32_t roundedY);
// After AcceptRegion: the output frame and the region in it by the stream
// mode, the line and frame bases, the window registers, the log and the
// region check against the frame (a region past the frame falls back to the
// whole frame in that direction); new bases time the exposure again.
void ProgramWindow(ZRVG3BASE& camera, void* handle, const char* name, const SensorWindow& window, uint32_t x,
                   uint32_t y, uint32_t& hmaxRef, uint32_t& vmaxRef);

// Logs the output frame and the region in it.
void LogOutputGeometry(const ZRVG3BASE& camera, const char* name);
// A region that runs past the output frame falls back to the whole frame in
// that direction.
void ClampRegionToOutput(ZRVG3BASE& camera, const char* name);

// 8 or 16 bits (anything else is 8): the depth fields and their log lines;
// true for 16 bits.
bool SelectDepth(ZRVG3BASE& camera, const char* name, uint32_t bits, uint32_t wideSampleBits, const char* wideLog);
// The depth flag (request 0xD1); a failed request is logged.
void SendDepthFlag(ZRVG3BASE& camera, void* handle, const char* name, bool wide);

// A 728 x 512 unbinned focus window without overscan.
uint32_t FocusSetting(ZRVG3BASE& camera, const char* name, uint32_t x, uint32_t y);

// Store the setting and send the timing again (SetChipExposeTime with the
// stored exposure), which carries black level and gain.
uint32_t StoreOffset(ZRVG3BASE& camera, void* handle, const char* name, double offset);
uint32_t StoreGain(ZRVG3BASE& camera, void* handle, const char* name, double gain);

}  // namespace sensorops
