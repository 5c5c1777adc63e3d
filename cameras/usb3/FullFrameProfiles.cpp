// The two full-frame sensors' numbers, a row a class, in the order of
// FullFrameProfile's fields: log name; readout columns and rows, single rows,
// crop and frame rows, frame size before the table; pixel (um), single and
// live chip (mm); single-frame overscan; hmax_ref, vmax_ref at set-up and
// for single frames; slower-link stretch at 8 and 16 bits; DDR target, KP2,
// run stopped after the read; live gain and offset maxima, offset spread,
// pause after a colour gain (ms), 31..33 again after the set-up; log texts.
#include "cameras/usb3/ZRVG3FULLFRAMEBASE.h"

const FullFrameProfile K45_PROFILE{
    "ZRVG3K45BASE", 7400, 4956, 4956, 7400, 4976, 309, 1652, 4.88, 36.112, 24.18528, 36.0144, 23.95104,
    {348, 6, 3000, 20}, 2250, 5050, 5050, 48, 96, 35781, 0, false, 64.0, 255.0, true, 0, false,
    "BEGIN", true, "ZRVG3K45BASE BeginLiveExposure", "ZRVG3K45BASE ", false, true};

const FullFrameProfile K76_PROFILE{
    "ZRVG3K76BASE", 6056, 4084, 4134, 4134, 4134, 757, 4084, 5.97, 36.15, 24.38, 36.15, 24.38,
    {6046, 50, 8, 4000}, 1840, 4088, 4256, 36, 72, 24000, 1, true, 255.0, 200.0, false, 50, true,
    "BeginSingleExposure", false, " BeginLiveExposure", "", true, false};
