// The device table: MAXDEVICE records, one per camera slot, built when the
// library loads and torn down when it unloads. Every export that addresses a
// camera finds its record with ZORVEX_handle2index.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/win32.h"
#include "core/AtomicPtr.h"
#include "core/TurnLock.h"
#include "core/UnlockImageQueue.h"
#include "core/UsbStreamReader.h"
#include "zorvex.h"  // ZORVEX_SUCCESS, ZORVEX_ERROR, ZORVEX_READ_DIRECTLY, CAMERA_LOSE, CAMERA_ONLINE

class ZRVBASE;
class ZRVPCIEDEVICE;
struct IVirtualCam;

constexpr uint32_t MAXDEVICE = 8;
constexpr uint32_t CONTROL_PROBE_COUNT = ZORVEX_CONTROL_PROBE_COUNT;  // control ids 0..60 probed at open
constexpr uint32_t NO_RECORD = 0xFFFFFFFFu;     // ZORVEX_handle2index: no record holds the handle

constexpr uint8_t ZORVEX_USBTYPE_CYUSB = 1;
constexpr uint8_t ZORVEX_USBTYPE_WINUSB = 2;
constexpr uint8_t ZORVEX_USBTYPE_PCIE = 5;

// Range entry of one control, and the request block of the asynchronous
// frame calls handed to their callbacks: the layouts callers receive.
using ControlRange = ZORVEXControlRange;
using AsyncBlock = ZORVEXAsyncBlock;

struct CYDEV {
    CYDEV();
    ~CYDEV();
    CYDEV(const CYDEV&) = delete;
    CYDEV& operator=(const CYDEV&) = delete;

    HANDLE winusbfile = nullptr;
    AtomicPtr<void> handle;  // camera handle; null marks a free record
    std::atomic<uint8_t> bustype{0};
    std::atomic<uint8_t> streammode{0};  // 0 not set, 1 single frame, 2 live
    uint8_t present = 0;                 // hot-plug mark of a WinUSB record
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::atomic<uint8_t> isopen{0};
    char id[64] = {};
    AtomicPtr<ZRVBASE> qcam;
    // Bytes the camera's largest frame takes (its GetChipMemoryLength), noted
    // when its object is bound: the stream reader sizes the assembly buffer by it.
    std::atomic<uint64_t> chipmemory{0};
    std::atomic<uint16_t> asyncrequest{0};  // 0 none, 9503 live frames, 9504 one single frame
    std::atomic<double> waitstart{0};       // tick at which the single-frame read loop started
    std::atomic<double> readerstart{0};     // start tick of the stream reader's I/O thread
    std::atomic<double> lastpoll{0};        // tick of the latest single-frame read attempt
    std::atomic<double> lostlook{0};        // platform ms of the last look whether the device is gone
    std::atomic<uint8_t> isexposing{0};
    std::atomic<uint8_t> vcamready{0};  // read by the live path on the record's worker
    AtomicPtr<UsbStreamReader> asyncio;
    std::atomic<double> agcpos{0};  // gain position 0..100 of the automatic gain step
    std::atomic<double> aecpos{0};  // exposure (us) of the automatic exposure step
    AtomicPtr<void> meteringmask1;  // metering masks of the automatic step (null when off)
    AtomicPtr<void> meteringmask2;
    std::atomic<double> lastagcgain{0};  // gain the automatic step last set
    std::atomic<double> lastaecexp{0};   // exposure the automatic step last set
    UsbStreamReader streamreader;
    AtomicPtr<IVirtualCam> vcam;  // outside virtual-camera component; null when none
    // Held around every call into the component and around its release, so
    // the live path never plays into a component another thread released.
    std::mutex vcamlock;
    AtomicPtr<ZRVPCIEDEVICE> pciecard;

    // Stream reader state.
    std::atomic<int32_t> frameFormat{0};  // -1 = no asynchronous stream
    int32_t headerLen = 0;
    std::atomic<int32_t> frameLen{0};
    int32_t endinglen = 0;
    uint8_t syncHead[16] = {};
    uint8_t syncTail[8] = {};
    int32_t syncLen = 0;
    uint8_t* rawData = nullptr;      // frame assembly buffer
    uint64_t rawDataCapacity = 0;    // bytes at rawData
    std::atomic<int32_t> ioType{0};  // 1 CyUSB, 2 WinUSB, 5 PCIe
    std::atomic<uint8_t> Live{0};
    std::atomic<uint8_t> ioThreadRunning{0};
    std::atomic<uint8_t> pcieThreadRunning{0};
    std::atomic<uint32_t> pcieRecvTimeout{0};
    std::atomic<uint32_t> pcieSendTimeout{0};
    uint8_t headFound = 0;
    uint8_t tailFound = 0;
    uintptr_t iothread = 0;

    std::atomic<uint32_t> imagequeuelength{0};
    std::atomic<int32_t> livecount{0};
    UnlockImageQueue imagequeue;
    std::atomic<int64_t> RawDataLen{0};  // -1 = stream not synchronised
    std::atomic<uint32_t> lostruns{0};   // runs the USB parser saw end but could not queue
    std::atomic<uint8_t> sensortemp{0};
    // Set by the API thread: the I/O thread drops a partly assembled frame
    // at its next transfer (the reader's fields stay the I/O thread's own).
    std::atomic<uint8_t> resyncrequest{0};
    std::atomic<uint8_t> expThreadRunning{0};
    std::atomic<int32_t> liveX{0};
    std::atomic<int32_t> liveY{0};
    std::atomic<int32_t> liveDepth{0};
    uint8_t controlavailable[CONTROL_PROBE_COUNT] = {};
    ControlRange controlrange[CONTROL_PROBE_COUNT] = {};
    AsyncBlock asyncblock = {};
    std::atomic<int32_t> status{0};
    std::atomic<int32_t> opennotify{0};  // 2 = just opened: the control tables are still to be reported

    // One single-frame and one live-frame read at a time per record; each is
    // taken with compare-exchange and is apart from the open notification.
    std::atomic<uint8_t> singlereading{0};
    std::atomic<uint8_t> livereading{0};
    // Serialises open, init and close, the starts and stops of the stream
    // and each frame-read attempt of one camera, so none of them changes
    // the camera under another. Never held while waiting for a read flag.
    // Both locks go to their callers in turn (TurnLock).
    TurnLock streamlock;
    // The callers waiting for streamlock (StreamHold), and the single-frame
    // read's attempt under way: 1 while its wait inside the camera gives up
    // for them or a lost camera, 2 once it gave up (sdk/SingleWait.h). The
    // wait's limit, fixed at the read's first attempt (tick and ms), holds
    // for an attempt made again.
    std::atomic<uint32_t> streamwaiters{0};
    std::atomic<uint8_t> singleattempt{0};
    std::atomic<uint8_t> singlewaitfixed{0};
    std::atomic<uint32_t> singlewaitstart{0};
    std::atomic<double> singlewaitlimit{0};
    // The camera's frame settings and what it reports of its frames (chip
    // info, areas, depth, control values): every change of them takes it
    // inside the stream lock, their getters take it alone, so a reading never
    // waits for a frame and never sees half of a change. The cooler and wheel
    // keep off it (their fields are atomic; a wheel order waits for the wheel).
    TurnLock settingslock;

    // What discovery knows of the camera: the older model it was found as
    // (index into the WinUSB model table, -1 otherwise) and its raw serial,
    // which tells two cameras apart even where their id texts coincide.
    int32_t winusbmodel = -1;
    uint8_t serial[16] = {};
    uint8_t hasserial = 0;
};

// The table and the camera count of the last scan.
extern CYDEV cydev[MAXDEVICE];
extern std::atomic<uint32_t> numdev;

uint32_t ZORVEX_handle2index(const void* handle);
void ResetDeviceRecord(uint32_t index);
void getCameraList();
