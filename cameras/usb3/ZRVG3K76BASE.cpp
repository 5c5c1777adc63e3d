#include "cameras/usb3/ZRVG3K76BASE.h"

#include "core/Log.h"

ZRVG3K76BASE::ZRVG3K76BASE() : ZRVG3FULLFRAMEBASE(K76_PROFILE) { ZLOG("ZORVEX|ZRVG3K76BASE|ZRVG3K76BASE|"); }

uint32_t ZRVG3K76BASE::IsChipHasFunction(uint32_t controlId) { return FullFrameAvailability(controlId, "ZRVK76"); }
