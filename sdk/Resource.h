// The library's resources: the PCIe cards, the scan that fills the device
// table, the hot-plug pass of auto-detect mode, and the release of records.
//
// Every operation that fills or empties records holds tableMutex(), so the
// hot-plug thread and the caller's scan or release never pick the same free
// record or release one twice. Camera objects in use are protected by
// CameraUse, not by this lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/CYDEV.h"
#include "transport/fpga.h"

constexpr uint32_t MAX_PCIE_CARDS = 5;
constexpr uint32_t CAMERA_ID_BYTES = 64;

namespace zresource {
extern std::atomic<uint8_t> autodetect;  // set by SetZORVEXAutoDetectCamera; selects the mode
extern std::atomic<uint8_t> started;     // InitZORVEXResource has done its work
extern uint32_t pciecardcount;           // cards of the last listing
extern fpga_info pcieinfo;               // what the listing said of each card
extern ZRVPCIEDEVICE* pciecards[MAX_PCIE_CARDS];  // opened cards; null when the open failed
extern char scanidlist[MAXDEVICE][CAMERA_ID_BYTES];  // handed to the scan-finished event
std::recursive_mutex& tableMutex();
}  // namespace zresource

// The cooled family's hook for a card that opened; it has nothing to prepare.
int32_t PCIECardReady(ZRVPCIEDEVICE* card);

void InitZORVEXResourceInside();
uint32_t ScanZORVEXInside();
void ScanZORVEXPCIE();
// The scan of auto-detect mode after the first: the hot-plug thread looks
// after the older models, this after the cameras on the CyUSB driver.
void ScanZORVEXCyUsb();
void CheckWINUSB();
void HotPlugThread();
// Releases one record: stops its stream, frees its device, camera object and
// buffers, and resets it.
void ReleaseZORVEXResourceOne(uint32_t index);
// Releases every record; refuses (ZORVEX_ERROR) while a camera is open.
uint32_t ReleaseZORVEXResourceinside();

// Shared steps of the scan, the hot-plug pass and release.
// A record holding a camera object (being filled or found).
inline bool RecordFilled(const CYDEV& d) { return d.qcam.load() != nullptr || d.handle.load() != nullptr; }
// The first record that holds nothing, or NO_RECORD when the table is full.
uint32_t FirstFreeRecord();
// numdev := the records that hold a camera and its handle.
void RecountCameras();
// Frees what the record holds and resets it, without touching numdev;
// `function` names the caller in the log; `freeQueue` also frees the frame
// queue's storage. False when a call inside the camera object outlasted the
// wait: its objects (and what they use, such as the PCIe card) stay alive.
bool ReleaseRecord(uint32_t index, const char* function, bool freeQueue);
// Whether the camera of a filled record has left the bus (its device
// answers "not connected"); PCIe cameras go with their card at the scan
// (ScanZORVEXPCIE).
bool RecordDeviceGone(const CYDEV& d);
// Releases the records of cameras that are gone and closed (CyUSB ones only
// when `olderModels` is false: the hot-plug thread looks after those), so
// that a scan lists a camera plugged in again in their place.
void DropGoneCameras(bool olderModels);
// The AUTO_CLEAR_STALL policy on the three pipes of a WinUSB camera.
void SetWinUsbPipePolicies(void* handle, uint8_t bulkInPipe, const char* function);
