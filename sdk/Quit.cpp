#include "sdk/Quit.h"

#include <chrono>
#include <thread>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/CameraUse.h"
#include "sdk/Callbacks.h"
#include "sdk/LibraryThreads.h"
#include "sdk/Workers.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "zorvex.h"

namespace {

// Real time: the process may be ending, whatever pace the library's clock
// keeps. Workers poll every 20 ms and the hot-plug thread every few; a pass
// that talks to a device, or a close that waits for a read, takes longer.
constexpr uint32_t THREADS_WAIT_MS = 5000;
constexpr std::chrono::seconds EXPOSURE_THREAD_WAIT{5};
constexpr std::chrono::milliseconds POLL{5};

void closeOpenCameras() {
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        void* handle = cydev[i].handle.load();
        if (handle != nullptr && cydev[i].isopen.load() != 0) CloseZORVEX(static_cast<zorvex_handle*>(handle));
    }
}

// What a camera's stop left running, or what runs on a camera left open: a
// waiting read, an exposure or DDR-level thread (they end on flagquit), an
// I/O or PCIe thread.
void stopLeftoverReaders(uint32_t index) {
    CYDEV& d = cydev[index];
    void* handle = d.handle.load();
    const CameraUse use(index, handle);
    if (!use) return;
    d.qcam.load()->flagquit = 1;
    StopAsyQCamLive(handle);
    const auto until = std::chrono::steady_clock::now() + EXPOSURE_THREAD_WAIT;
    while (d.expThreadRunning.load() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(POLL);
    if (d.ioThreadRunning.load() != 0 || d.pcieThreadRunning.load() != 0 || d.expThreadRunning.load() != 0) {
        ZLOG("ZORVEX|ZORVEX|ZORVEXQuit|a thread of camera %d did not end", static_cast<int>(index));
    }
}

// Closes every camera (CloseZORVEX is refused on a library thread, which
// only stops them), stops what each left running and waits for the library
// threads.
void endCameraThreads() {
    if (!OnLibraryThread()) closeOpenCameras();
    for (uint32_t i = 0; i < MAXDEVICE; ++i) stopLeftoverReaders(i);
    if (!WaitForLibraryThreads(THREADS_WAIT_MS)) ZLOG("ZORVEX|ZORVEX|ZORVEXQuit|a library thread did not end");
}

}  // namespace

void QuitLibrary() {
    zcallback::quit = 1;
    WakeZORVEXWorkers();
    if (OnLibraryThread()) return;
    endCameraThreads();
}

void ExitLibrary() {
    zcallback::quit = 1;
    WakeZORVEXWorkers();
    endCameraThreads();
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (!RetireAtExit(i, THREADS_WAIT_MS)) ZLOG("ZORVEX|ZORVEX|ZORVEXQuit|a call on camera %d did not end", int(i));
    }
}
