// The stream lock for a start (ExpZORVEXSingleFrame, BeginZORVEXLive) or an
// init, which programs the camera too, taken
// once the pause the camera makes after a cancel is over
// (ZRVBASE::StartPauseLeftMs). The start waits outside the record's locks,
// so that setters, readings and cancels answer meanwhile; a cancel that came
// while it waited is waited out too. A camera lost, closed or being
// released ends the wait: its start fails or is refused anyway.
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

private:
    std::optional<StreamHold> hold_;
};
