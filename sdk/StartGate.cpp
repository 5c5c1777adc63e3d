#include "sdk/StartGate.h"

#include "sdk/Capture.h"
#include "sdk/ZRVBASE.h"

StartGate::StartGate(uint32_t index, void* handle, const char* exportName)
    : stream_(index, *cydev[index].qcam.load()),
      settings_(index, *cydev[index].qcam.load(), handle),
      watch_(cydev[index]),
      open_(!StartEnded(stream_, exportName) && !InitNotTaken(*cydev[index].qcam.load(), exportName) &&
            FrameBuffersHeld(*cydev[index].qcam.load(), exportName)) {}
