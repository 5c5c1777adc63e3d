#include "sdk/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/Clock.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "sdk/Callbacks.h"
#include "sdk/CameraUse.h"
#include "sdk/Capture.h"
#include "sdk/LibraryThreads.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace {

constexpr DWORD IDLE_POLL_MS = 20;
constexpr DWORD AFTER_FRAME_MS = 10;
constexpr DWORD AFTER_FAILED_FRAME_MS = 5;
constexpr DWORD BEFORE_TABLES_MS = 10;
constexpr DWORD BETWEEN_TABLES_MS = 5;
constexpr int32_t JUST_OPENED = 2;
// A record without a camera object has nothing to look at but a request to
// answer with the no-camera event: its workers wait for a wake-up instead
// (WakeZORVEXWorkers), looking again at least this often, and no sooner
// than the real pause below on a fast clock. Fourteen idle workers waking
// every 20 ms cost a process more than its frames when the clock runs fast.
constexpr DWORD EMPTY_RECORD_WAIT_MS = 200;
constexpr std::chrono::milliseconds EMPTY_RECORD_LEAST_REAL_WAIT{50};

// Whether this thread is one of the records' workers.
thread_local bool onWorker = false;

// Per record and kind: started once, never again.
std::atomic<uint8_t> liveStarted[MAXDEVICE] = {};
std::atomic<uint8_t> singleStarted[MAXDEVICE] = {};

bool quitting() { return zcallback::quit.load() != 0; }

// Never destroyed: workers wait on it while the process ends.
struct Bell {
    std::mutex mutex;
    std::condition_variable rung;
    uint64_t rings = 0;
    uint32_t awaiting = 0;  // waits begun since the last ring
};
Bell& bell() {
    static Bell* b = new Bell;
    return *b;
}

uint64_t ringsSoFar() {
    std::lock_guard<std::mutex> lock(bell().mutex);
    return bell().rings;
}

// Waits until a wake-up after `seen` rings, the quit flag, or the limit.
void waitForWakeUp(uint64_t seen) {
    Bell& b = bell();
    std::unique_lock<std::mutex> lock(b.mutex);
    const auto until = std::max(platform::clock::deadlineAfterMs(EMPTY_RECORD_WAIT_MS),
                                std::chrono::steady_clock::now() + EMPTY_RECORD_LEAST_REAL_WAIT);
    const bool current = b.rings == seen;
    if (current) ++b.awaiting;
    b.rung.wait_until(lock, until, [&] { return b.rings != seen || quitting(); });
    if (current && b.rings == seen) --b.awaiting;  // a ring counted it out
}

uint64_t address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Answers a request on a record whose camera object is gone.
void dropRequest(CYDEV& d, uint16_t request) {
    uint16_t expected = request;
    if (d.asyncrequest.compare_exchange_strong(expected, 0)) {
        FireZORVEXEvent(nullptr, ZORVEX_EVENT_NOCAMERA, 0, nullptr);
    }
}

// Reports the control tables of a camera just opened, once.
void reportOpen(CYDEV& d) {
    void* handle = d.handle.load();
    int32_t expected = JUST_OPENED;
    if (handle == nullptr || !d.opennotify.compare_exchange_strong(expected, 0)) return;
    Sleep(BEFORE_TABLES_MS);
    FireZORVEXEvent(handle, ZORVEX_EVENT_CONTROLAVAILABLE, address(d.controlavailable), nullptr);
    Sleep(BETWEEN_TABLES_MS);
    FireZORVEXEvent(handle, ZORVEX_EVENT_CONTROLRANGES, address(d.controlrange), nullptr);
}

// One live frame for a pending request, unless the camera is stopped
// (flagquit): then the request stays and the worker idles until it is
// cleared or the camera runs again, and never ends for it. The camera object
// is kept alive (release waits) from the flag's check to the end of the read.
// The read flag is held from the look at the request to the end of the
// frame's event, so a stop that withdrew the request has seen both end.
bool deliverLive(CYDEV& d, void* handle) {
    const ReadGuard guard(handle, &CYDEV::livereading);
    if (!guard.taken() || d.asyncrequest.load() != REQUEST_LIVE) return false;
    AsyncBlock& b = d.asyncblock;
    if (b.data == nullptr) return false;  // a request without its buffer is not read into nothing
    if (ReadLiveFrame(guard, handle, &b.width, &b.height, &b.bpp, &b.channels, b.data) != 0) return false;
    FireZORVEXEvent(handle, ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, &b);
    return true;
}

void readLive(uint32_t index, CYDEV& d) {
    void* handle = d.handle.load();
    const CameraUse use(index, handle);
    if (!use || d.qcam.load()->flagquit.load() != 0) {
        Sleep(IDLE_POLL_MS);
        return;
    }
    Sleep(deliverLive(d, handle) ? AFTER_FRAME_MS : AFTER_FAILED_FRAME_MS);
}

void serveLive(uint32_t index, CYDEV& d) {
    const uint64_t seen = ringsSoFar();
    if (d.qcam.load() == nullptr) {
        dropRequest(d, REQUEST_LIVE);
        waitForWakeUp(seen);
    } else if (d.asyncrequest.load() != REQUEST_LIVE) {
        Sleep(IDLE_POLL_MS);
    } else {
        readLive(index, d);
    }
}

// The request is cleared before its event, so a cancel that finds it gone
// knows the event is this worker's to send.
void readSingle(uint32_t index, CYDEV& d) {
    void* handle = d.handle.load();
    const CameraUse use(index, handle);
    if (!use) return;
    const ReadGuard guard(handle, &CYDEV::singlereading);
    if (!guard.taken() || d.asyncrequest.load() != REQUEST_SINGLE) return;
    AsyncBlock& b = d.asyncblock;
    if (b.data == nullptr) return;  // a request without its buffer is not read into nothing
    const uint32_t result = ReadSingleFrame(guard, handle, &b.width, &b.height, &b.bpp, &b.channels, b.data);
    uint16_t served = REQUEST_SINGLE;
    d.asyncrequest.compare_exchange_strong(served, 0);  // a newer request of the other kind stays
    FireZORVEXEvent(handle, ZORVEX_EVENT_SINGLEFRAME, result == 0 ? ZORVEX_SINGLEFRAME_OK : ZORVEX_SINGLEFRAME_FAILED,
                    &b);
}

void serveSingle(uint32_t index, CYDEV& d) {
    const uint64_t seen = ringsSoFar();
    if (d.qcam.load() == nullptr) {
        dropRequest(d, REQUEST_SINGLE);
        waitForWakeUp(seen);
        return;
    }
    if (d.asyncrequest.load() == REQUEST_SINGLE) readSingle(index, d);
    Sleep(IDLE_POLL_MS);
}

bool launch(void (*worker)(uint32_t), uint32_t index, std::atomic<uint8_t>& started) {
    if (started.load() != 0) return true;
    if (!StartLibraryThread([worker, index] { worker(index); })) return false;
    started = 1;
    return true;
}

}  // namespace

bool OnFrameWorker() { return onWorker; }

void WakeZORVEXWorkers() {
    Bell& b = bell();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        ++b.rings;
        b.awaiting = 0;
    }
    b.rung.notify_all();
}

uint32_t WorkersAwaitingWakeUp() {
    std::lock_guard<std::mutex> lock(bell().mutex);
    return bell().awaiting;
}

void LiveFrameThread(uint32_t index) {
    onWorker = true;
    CYDEV& d = cydev[index];
    while (!quitting()) {
        serveLive(index, d);
        reportOpen(d);
    }
}

void SingleFrameThread(uint32_t index) {
    onWorker = true;
    CYDEV& d = cydev[index];
    while (!quitting()) serveSingle(index, d);
}

uint32_t StartZORVEXWorkers() {
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        // No request is served before its worker runs: the block starts empty.
        if (liveStarted[i].load() == 0) cydev[i].asyncblock.data = nullptr;
        if (!launch(LiveFrameThread, i, liveStarted[i]) || !launch(SingleFrameThread, i, singleStarted[i])) {
            ZLOG("ZORVEX|ZORVEX|StartZORVEXWorkers|cannot start the workers of record %d", i);
            return ZORVEX_ERROR;
        }
    }
    return 0;
}
