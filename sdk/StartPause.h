// The stream lock for a start (ExpZORVEXSingleFrame, BeginZORVEXLive) or an
// init, which programs the camera too, taken
// once the pause the camera makes after a cancel is over
// (ZRVBASE::StartPauseLeftMs). The start waits outside the record's locks,
// so that setters, readings and cancels answer meanwhile; a cancel that came
// while it waited is waited out too. A camera lost, closed or being
// released ends the wait, and the start is then refused (`ended`): a close
// from another thread while the start waited must not leave a stream
// running on the closed camera.
#pragma once

#include <cstdint>
#include <optional>

#include "sdk/SingleWait.h"

class ZRVBASE;

class StartStreamHold {
public:
    StartStreamHold(uint32_t index, const ZRVBASE& camera);
    StartStreamHold(const StartStreamHold&) = delete;
    StartStreamHold& operator=(const StartStreamHold&) = delete;
    // The camera was lost, closed or is being released by the time the lock
    // was taken. A close takes the same lock, so none comes while the hold
    // lasts; a loss may, and the start's transfers then fail.
    bool ended() const { return ended_; }

private:
    std::optional<StreamHold> hold_;
    bool ended_ = false;
};

// Whether the start under `hold` must be refused, logged under the export's
// name: its camera went while it waited.
bool StartEnded(const StartStreamHold& hold, const char* exportName);
