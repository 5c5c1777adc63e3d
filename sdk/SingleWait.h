// A single-frame read holds the record's stream lock for each attempt. On
// the cameras whose attempt waits inside the camera for its frame (until
// their DDR or the PCIe card holds it), that wait gives up while a caller
// waits for the lock (a setter, a start, a stop) or the camera is lost: the
// attempt answers no frame, nothing moved and the camera still exposing;
// the read lets the callers through, then ends (lost, the exposure voided
// by a change, cancelled) or makes the attempt again. Once the frame is in
// (the level at its target) the wait does not give up: what is left is the
// level settling and the transfer, which the callers wait for. An exposure
// voided before the USB cameras' wait began is not waited for at all: its
// frame would not be delivered.
#pragma once

#include <cstdint>

#include "core/CYDEV.h"
#include "platform/win32.h"

class ZRVBASE;

// The record's stream lock, for a caller that a single read's wait gives
// up for while it waits.
class StreamHold {
public:
    explicit StreamHold(CYDEV& record);
    ~StreamHold();
    StreamHold(const StreamHold&) = delete;
    StreamHold& operator=(const StreamHold&) = delete;

private:
    CYDEV& record_;
};

// One attempt of the single read, under the stream lock: its wait inside
// the camera may give up meanwhile. An attempt that did not give up ends
// the limit its frame was waited for by: the next frame has its own.
class SingleAttempt {
public:
    explicit SingleAttempt(CYDEV& record);
    ~SingleAttempt();
    SingleAttempt(const SingleAttempt&) = delete;
    SingleAttempt& operator=(const SingleAttempt&) = delete;

    bool gaveUp() const;

private:
    CYDEV& record_;
};

// The single read's start: no limit of an earlier read holds.
void ForgetSingleWaitLimit(CYDEV& record);

// Whether the limit fixed for the frame's wait has passed.
bool SingleWaitLimitPassed(const CYDEV& record);

// After an attempt that gave up, outside the stream lock: returns once the
// callers that waited for the lock have it (or a cancel came).
void LetStreamCallersThrough(CYDEV& record, const ZRVBASE& camera);

// A change answered with success since the single exposure began voids it
// until its frame is delivered: none of the old settings comes, the program
// exposes again.
bool ExposureVoided(const ZRVBASE& camera);

// The camera's side, by the handle of its record. Whether its wait for the
// frame gives up now (only within a single read's attempt): for a caller of
// the stream lock (where `forCallers`), a lost camera or an exposure already
// voided. Marks the attempt as given up.
bool SingleWaitGivesUp(void* handle, bool forCallers = true);
// Whether the attempt under way gave its wait up: the class then answers
// no frame at once, leaving the camera as it runs.
bool SingleWaitGaveUp(void* handle);
// A pause of `ms` in a camera's wait for its frame, in short steps that end
// it early on a cancel (flagquit) and, where `mayGiveUp`, when the wait
// gives up: false then.
bool PauseForFrame(const ZRVBASE& camera, void* handle, DWORD ms, bool mayGiveUp);
// The limit of a camera's wait for its frame, in ms from now: `limitMs` at
// a read's first attempt, what is left of it at an attempt made again.
double SingleWaitLimitMs(void* handle, double limitMs);
