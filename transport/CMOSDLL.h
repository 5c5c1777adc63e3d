// The asynchronous stream reader: cuts the raw stream of a camera into whole
// frames and queues them in its record's UnlockImageQueue. All calls take
// the camera handle; a handle without a record answers failure.
#pragma once

#include <cstdint>
#include <functional>

void GetAsyQCamFrameFormat(void* handle);
int32_t InitAsyQCamLive(void* handle, int32_t x, int32_t y, int32_t depth, int32_t framesize);
// `atFrameStart`: the camera's frame output was restarted just before, so
// the stream's first byte starts a frame and the first frame is kept whole.
bool BeginAsyQCamLive(void* handle, bool atFrameStart = false);
uint32_t ReadAsyQCamLiveFrame(void* handle, uint8_t* destination);
uint32_t StopAsyQCamLive(void* handle);
// Empties the record's frame queue from the consumer's side: the taken
// count moves up to the put count (the I/O thread may be putting).
void EmptyAsyQCamQueue(void* handle);
// Empties it of every frame that came in by the call: the I/O thread first
// takes in the transfers the driver had handed back (a bounded wait). The
// frame the reader is cutting out stays and comes next.
void DropArrivedAsyQCamFrames(void* handle);

// Starts a detached thread running `body` and stores its identifier in *id;
// false when no thread could be made. Tests install one that fails (null
// restores the default).
using IoThreadLauncher = bool (*)(std::function<void()> body, uintptr_t* id);
void SetIoThreadLauncher(IoThreadLauncher launcher);

// Frees a record's frame assembly buffer (release), matching its allocation.
void ReleaseAsyQCamBuffer(uint32_t index);
// A set-up of the record's stream refused the memory of its buffers (the
// assembly buffer, the PCIe FIFO) is reported to the calling thread's
// TransferScope, so the start that made it answers an error. Until a set-up
// has its buffers, BeginAsyQCamLive answers false.

// Frame parsers, run on the I/O thread only.
void QCamImageParsing(uint32_t index, const uint8_t* data, uint32_t length);
int32_t QPCIECamImageParsing(uint32_t index, const uint8_t* block, uint32_t length);

// Process-wide loss counters of the PCIe parser (they only feed the log).
uint32_t PcieNoHeadLosses();
uint32_t PcieParseErrorLosses();
uint32_t PcieNoTailLosses();
