#include "cameras/usb3/ZRVG3K76BASE.h"

#include "core/Log.h"

namespace {

const FullFrameProfile K76{
    "ZRVG3K76BASE",         // log name
    6056, 4084, 4134, 4134, 4134,  // readout columns, rows; single rows, crop rows, frame rows
    757, 4084,              // frame size before the table
    5.97,                   // pixel (um)
    36.15, 24.38,           // single-frame chip (mm)
    36.15, 24.38,           // live chip (mm)
    {6046, 50, 8, 4000},    // single-frame overscan
    1840, 4088, 4256,       // hmax_ref, vmax_ref at set-up and for single frames
    36, 72,                 // line stretch on a slower link, 8 and 16 bits
    24000,                  // DDR target
    1,                      // KP2 of the DDR read
    true,                   // run stopped after the DDR read
    255.0, 200.0,           // live gain, offset maxima
    false,                  // offset spread over 11 bits
    50,                     // pause after each colour gain (ms)
    true,                   // 31..33 again after the set-up
    "BeginSingleExposure", false,  // single exposure's lines
    " BeginLiveExposure",
    "",                     // before the resolution's entry and refusal texts
    true,                   // gain lines
    false,                  // single frame's step lines
};

}  // namespace

ZRVG3K76BASE::ZRVG3K76BASE() : ZRVG3FULLFRAMEBASE(K76) { ZLOG("ZORVEX|ZRVG3K76BASE|ZRVG3K76BASE|"); }

uint32_t ZRVG3K76BASE::IsChipHasFunction(uint32_t controlId) { return FullFrameAvailability(controlId, "ZRVK76"); }
