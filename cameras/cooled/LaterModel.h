// What the six later large cooled models (ZRVK23C, ZRVK48, ZRVK88, ZRVK82C,
// ZRVK99M, ZRVK54C) share: their gain variants, window arithmetic, bin areas
// and first set-up as functions of one row of constants a model gives.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledGain.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledProfile.h"

class ControlTable;
class ZRVBASE;
class ZRVG3COOLBASE;

namespace cooled {

// "LOW GAIN MODE", "HIGH GAIN MODE".
extern const char* const LOW_HIGH_GAIN_MODES[2];

enum class LaterGain : uint8_t { A, B, C, D };
enum class RowRounding : uint8_t { None, Eight, FourPlusTwo };

// The sensor output's margins (the skips are 0 where a model has none).
struct Margins {
    uint32_t left, right, rightskip, top, bottom, bottomskip;
};

// The window a model programs.
struct LaterWindow {
    uint32_t width, height;      // the sensor output width and the whole image height
    bool liveRowsWithoutBottom;  // live rows are the top margin and the window only
    RowRounding rounding;
    uint32_t singleFloor;     // fewest rows of a single frame
    uint32_t ystartAdd;       // added to the unbinned first row before the odd bit
    bool ystartOdd;           // bit 0 of the first row set
    uint32_t rowOffset;       // added after it where the left margin is cut off
    bool liveInsideMargins;   // live frames show a region's part on the image inside the margins
    bool clampToWholeWidth;   // else a window past the right edge moves left
    uint32_t areaTop;         // first effective row at 1 x 1
    uint32_t areaHeightBase;  // effective rows' base (0: height less the bottom rows)
};

struct LaterModel {
    CooledProfile profile;
    LaterGain gain;
    double offsetFactor;  // offset sent as trunc(offset x this)
    const ControlTable& (*limits)();
    const ControlTable& (*list)();
    ReadModes modes;
    bool modesReportWindow;  // the modes' resolution is the window in force
    bool presetExposure;     // the single-frame set-up sends a 5 s exposure
    bool ddrOnInit;          // camddr := 1 at every set-up
    bool adjustSize;         // the image is the output less the right skip
    bool keepsCamSize;       // the set-up leaves camx x camy as they are
    bool quiet;              // leaves out most log lines
    LaterWindow window;
};

// ZRVK48, ZRVK88: set-up variant N, gain D, offset x 10, limits table 2 and
// list 2; rows rounded, the start row sent unchanged, a window past the right
// edge takes the whole width.
LaterModel GainDModel(const char* name, uint32_t width, uint32_t height, RowRounding rounding, uint32_t singleFloor);
// ZRVK82C, ZRVK99M, ZRVK54C: set-up variant S with the size adjustment,
// offset x 16, limits table 1 (gain 170) and list 1; the image inside the
// margins starts `rowOffset` rows lower: live frames show a region's part
// there, and overscan-free single frames count from its corner.
LaterModel MarginCutModel(const char* name, uint32_t width, uint32_t height, LaterGain gain, const ReadModes& modes,
                          uint32_t rowOffset, uint32_t areaHeightBase, bool quiet);

// The gain block of variant `v` (A, B: three read modes with the P and Q
// switches; C: two, Q the mode; D: the digital factor on every channel).
GainBlock LaterGainBlock(LaterGain v, double gain, int32_t readmode, double red, double green, double blue);

// camgain, then the block; a live frame after it is dropped.
uint32_t LaterSetGain(ZRVBASE& camera, void* handle, const LaterModel& m, int32_t readmode, double gain);
uint32_t LaterSetOffset(ZRVBASE& camera, void* handle, const LaterModel& m, double offset);
// Gain, offset and traffic again, then DDR buffering (camddr live, on for
// single frames).
uint32_t LaterResetParameters(ZRVBASE& camera, void* handle);
// The first set-up in the stream mode in force, then LaterResetParameters.
uint32_t LaterInitChipRegs(ZRVG3COOLBASE& camera, void* handle, const LaterModel& m, const Margins& g);
// A window in binned pixels of the image of the last init, in either mode.
// Refused (-1, nothing changed) when it leaves the image or its unbinned size
// exceeds it, so that the output always fits the frame buffers and a width
// clamp never underflows, and while live runs on a model whose live frames
// show the image inside the margins, when no part of it lies there.
uint32_t LaterSetResolution(ZRVG3COOLBASE& camera, void* handle, const LaterModel& m, const Margins& g, uint32_t x,
                            uint32_t y, uint32_t xsize, uint32_t ysize);
// Where the image inside the margins lies on the single-frame image (the
// corner overscan-free single frames count from).
Window LaterLiveImage(const LaterModel& m, const Margins& g);
// The effective and overscan areas for the bins in force.
void LaterBinAreas(ZRVG3COOLBASE& camera, const LaterModel& m, const Margins& g);
// Whether the output carries rows or columns that are not light-sensitive.
bool HasMargins(const LaterModel& m, const Margins& g);
// The region delivered in binned pixels, of the size the frame calls report;
// false, nothing written, before a region is programmed.
bool RegionDelivered(const ZRVBASE& camera, uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey);
// The speed of live video, stored in either mode and sent in live mode;
// single-frame mode runs at 0, which is sent.
uint32_t LaterSetSpeed(ZRVBASE& camera, void* handle, uint32_t speed);

}  // namespace cooled
