// The two worker threads of each device record: the live-frame worker
// delivers asynchronous live frames and reports the control tables after an
// open, the single-frame worker serves asynchronous single frames. Both run
// until the quit flag is set and are never restarted.
#pragma once

#include <cstdint>

// Starts the workers of every record that are not running yet (the first
// InitZORVEXResource calls it). ZORVEX_ERROR when a thread could not be
// started; the workers already started keep running, and the next call
// starts only the missing ones.
uint32_t StartZORVEXWorkers();

// Wakes the workers of records without a camera object, which wait rather
// than poll: a request filed, a camera opened and the quit flag are seen at
// once.
void WakeZORVEXWorkers();
// Tests: the workers of records without a camera that wait for a wake-up,
// having seen every one so far.
uint32_t WorkersAwaitingWakeUp();

// The workers of one record.
void LiveFrameThread(uint32_t index);
void SingleFrameThread(uint32_t index);

// Whether the calling thread is a record's worker (a frame or table
// callback runs there): close and release refuse to run on it, as they
// would wait for the worker's own read.
bool OnFrameWorker();
