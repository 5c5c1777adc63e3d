// The way into a start (ExpZORVEXSingleFrame, BeginZORVEXLive), one for
// both: the pause a camera makes after a cancel waited out, the record's
// stream and settings locks taken, and then, under them, the camera looked
// at in one order: closed, lost or being released while the start waited;
// its last init failed; its frame buffers missing (asked for again). So a
// start queued behind another thread's close or failed init starts
// nothing. A start that passes programs the camera inside the gate's
// TransferWatch.
#pragma once

#include <cstdint>

#include "sdk/StartPause.h"
#include "sdk/StartReadings.h"
#include "sdk/TransferWatch.h"

class StartGate {
public:
    StartGate(uint32_t index, void* handle, const char* exportName);
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    bool open() const { return open_; }
    const TransferWatch& watch() const { return watch_; }

private:
    StartStreamHold stream_;
    StartHold settings_;
    TransferWatch watch_;
    bool open_;
};
