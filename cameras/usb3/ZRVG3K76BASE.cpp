#include "cameras/usb3/ZRVG3K76BASE.h"

#include "core/Log.h"

namespace {

const FullFrameProfile K76{
    "ZRVG3K76BASE",
    6056, 4084, 4134, 4134, 4134,
    757, 4084,
    5.97,
    36.15, 24.38,
    {6046, 50, 8, 4000},
    1840, 4088, 4256,
    36, 72,
    24000,
    1,
    true,
    255.0, 200.0,
    false,
    50,
};

}  // namespace

ZRVG3K76BASE::ZRVG3K76BASE() : ZRVG3FULLFRAMEBASE(K76) { ZLOG("ZORVEX|ZRVG3K76BASE|ZRVG3K76BASE|"); }

uint32_t ZRVG3K76BASE::IsChipHasFunction(uint32_t controlId) { return FullFrameAvailability(controlId, "ZRVK76"); }
