// Bulk transfers of one camera: single OUT and IN transfers, the counted
// packet read of the older cameras, and the short bulk commands built on them.
#include <algorithm>
#include <climits>
#include <limits>
#include <cstring>
#include <memory>
#include <new>

#include "platform/Clock.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/TransferScope.h"
#include "transport/ZRVCAM.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

constexpr uint32_t BULK_TIMEOUT_MS = 2000;
constexpr uint32_t BULK_PAUSE_MS = 10;
constexpr uint32_t TEMP_SENSOR_BYTES = 64;

// The endpoint a CyUSB transfer goes to, or null after logging why not.
CCyUSBEndPoint* cyusbEndpoint(void* handle, uint8_t address, const char* who) {
    auto* device = static_cast<CCyUSBDevice*>(handle);
    if (device == nullptr) {
        ZLOG("ZORVEX|ZRVCAM|%s|ERROR CCyUSBDevice is null", who);
        return nullptr;
    }
    CCyUSBEndPoint* ept = device->FindEndPoint(address);
    if (ept == nullptr) ZLOG("ZORVEX|ZRVCAM|%s|ERROR ept is null", who);
    return ept;
}

// What tells the two single transfers apart: direction and log texts (null: no line).
struct BulkForm {
    bool in;
    const char* cyusbEntry;  // endpoint, length
    const char* cyusbError;  // last error
    const char* cyusbRecovery;
    const char* winusbEntry;  // endpoint, length
    const char* winusbError;  // last error
};

constexpr BulkForm BULK_OUT = {false, nullptr, "ZORVEX|ZRVCAM|iTXD_Ex|ERROR ept->XferData iTXD_Ex error code = %d",
                               "ZORVEX|ZRVCAM|iTXD_Ex|ERROR recovery", nullptr,
                               "ZORVEX|ZRVCAM|iTXD_Ex|WinUsb_WritePipe iTXD_Ex %d"};
constexpr BulkForm BULK_IN = {true, "ZORVEX|ZRVCAM|XferData ep:0x%x length:%d",
                              "ZORVEX|ZRVCAM|iRXD_Ex|ERROR ept->XferData iRXD_Ex %d",
                              "ZORVEX|ZRVCAM|iRXD_Ex|ERROR recovery", "ZORVEX|ZRVCAM|winusb_readpipe ep:0x%x length:%d",
                              "ZORVEX|ZRVCAM|iRXD_Ex|WinUsb_ReadPipe %d"};

// One synchronous transfer under the camera's lock, with the pause the
// firmware needs after it. On CyUSB a failure resets and aborts the pipe and
// still answers 0: callers check the data themselves.
uint32_t bulkTransfer(ZRVCAM& cam, void* handle, uint8_t* buffer, uint32_t length, uint8_t endpoint,
                      const BulkForm& form) {
    const bool usb = cam.usbtype == ZORVEX_USBTYPE_CYUSB || cam.usbtype == ZORVEX_USBTYPE_WINUSB;
    if (!usb || length > static_cast<uint32_t>(INT32_MAX) || (buffer == nullptr && length > 0)) return ZRVCAM_FAILED;
    if (!form.in && TransferScope::WritesStopped()) {
        ZLOG("ZORVEX|ZRVCAM|iTXD_Ex|not sent: a transfer of this call failed");
        return ZRVCAM_FAILED;
    }
    std::lock_guard<std::mutex> lock(cam.usbmutex);
    uint32_t result = 0;
    if (cam.usbtype == ZORVEX_USBTYPE_CYUSB) {
        if (form.cyusbEntry != nullptr) ZLOG(form.cyusbEntry, endpoint, static_cast<int>(length));
        CCyUSBEndPoint* ept = cyusbEndpoint(handle, endpoint, "XferData");
        if (ept == nullptr) return ZRVCAM_FAILED;
        ept->timeout = BULK_TIMEOUT_MS;
        LONG moved = static_cast<LONG>(length);
        if (!ept->XferData(buffer, moved)) {
            ZLOG(form.cyusbError, static_cast<int>(ept->lastError));
            ZLOG("%s", form.cyusbRecovery);
            ept->ResetPipe();
            ept->AbortPipe();
            if (!form.in) {
                ept->transferMode = CyTransferMode::Direct;
                TransferScope::NoteFailure(true);
            }
        }
    } else {
        if (form.winusbEntry != nullptr) ZLOG(form.winusbEntry, endpoint, static_cast<int>(length));
        ULONG moved = 0;
        const BOOL ok = form.in ? WinUsb_ReadPipe(handle, endpoint, buffer, length, &moved, nullptr)
                                : WinUsb_WritePipe(handle, endpoint, buffer, length, &moved, nullptr);
        if (!ok) {
            ZLOG(form.winusbError, static_cast<int>(GetLastError()));
            if (!form.in) TransferScope::NoteFailure(true);
            result = ZRVCAM_FAILED;
        }
    }
    Sleep(BULK_PAUSE_MS);
    return result;
}

}  // namespace

uint32_t ZRVCAM::iTXD_Ex(void* handle, uint8_t* data, uint32_t length, uint8_t endpoint) {
    ZLOG("ZORVEX|ZRVCAM|iTXD_Ex|EndPoint %x Length %d", endpoint, static_cast<int>(length));
    return bulkTransfer(*this, handle, data, length, endpoint, BULK_OUT);
}

uint32_t ZRVCAM::iRXD_Ex(void* handle, uint8_t* buffer, uint32_t length, uint8_t endpoint) {
    return bulkTransfer(*this, handle, buffer, length, endpoint, BULK_IN);
}

namespace {

// A packet is waited for in slices: between them a cancel or the read's
// deadline is seen and the camera's lock is free for a command. A slice
// also covers moving the packet itself at 40 MB/s.
constexpr uint32_t SLICE_MS = 500;
constexpr uint32_t SLICE_BYTES_PER_MS = 40000;
constexpr uint32_t YIELD_MS = 1;

enum class Packet { Read, Waiting, Failed };

// When the whole read must have ended (platform ms); infinite for a
// triggered camera without a limit, which waits for its trigger.
double readDeadline(const ZRVCAM& cam, uint32_t exposureMs) {
    const uint32_t limit = cam.singleframetimeout.load();
    if (limit == 0 && cam.trigerflag.load() == 1) return std::numeric_limits<double>::infinity();
    return platform::clock::nowMs() + exposureMs + (limit != 0 ? limit : ZORVEX_SINGLEFRAME_TIMEOUT_DEFAULT);
}

}  // namespace

// Packets go one after another into the destination; each slot holds p_size
// bytes, a short packet leaving the rest of its slot zero. A packet is received
// into the camera's kept packet buffer and copied to its slot only once whole.
// The count tells how many packets are stored, so another thread can show the
// progress. Only USB transports move data; on the others no frame is read.
uint32_t ZRVCAM::readUSB2B(void* handle, uint8_t* destination, uint32_t p_size, uint32_t p_num,
                           std::atomic<uint32_t>* count, uint32_t exposureMs, const std::atomic<uint8_t>* cancel) {
    std::atomic<uint32_t> unused{0};
    std::atomic<uint32_t>& stored = count != nullptr ? *count : unused;
    stored = 0;
    ZLOG("ZORVEX|ZRVCAM|readUSB2B|readUSB2B p_size=%d p_num=%d", static_cast<int>(p_size), static_cast<int>(p_num));
    if (p_num == 0) return 0;
    const bool usb = usbtype == ZORVEX_USBTYPE_CYUSB || usbtype == ZORVEX_USBTYPE_WINUSB;
    if (!usb || destination == nullptr || p_size == 0 || p_size > static_cast<uint32_t>(INT32_MAX)) {
        ZLOG("ZORVEX|ZRVCAM|readUSB2B|ERROR no room for %d packets of %d bytes", static_cast<int>(p_num),
             static_cast<int>(p_size));
        return ZRVCAM_FAILED;
    }
    const double deadline = readDeadline(*this, exposureMs);
    ULONG slice = SLICE_MS + p_size / SLICE_BYTES_PER_MS;
    CCyUSBEndPoint* ept = nullptr;
    if (usbtype == ZORVEX_USBTYPE_CYUSB) {
        ept = cyusbEndpoint(handle, bulkinep, "readUSB2B");
        if (ept == nullptr) return ZRVCAM_FAILED;
    } else if (!WinUsb_SetPipePolicy(handle, bulkinep, PIPE_TRANSFER_TIMEOUT, sizeof slice, &slice)) {
        ZLOG("ZORVEX|ZRVCAM|readUSB2B|WinUsb_SetPipePolicy ep 0x%x %d", bulkinep, static_cast<int>(GetLastError()));
    }
    // Grown only, so a smaller read on another thread keeps its room.
    {
        const std::lock_guard<std::mutex> lock(usbmutex);
        if (packetbytes < p_size) {
            std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[p_size]);
            if (grown == nullptr) {
                ZLOG("ZORVEX|ZRVCAM|readUSB2B|ERROR no memory for %d bytes", static_cast<int>(p_size));
                return ZRVCAM_FAILED;
            }
            packetbuffer = std::move(grown);
            packetbytes = p_size;
        }
    }
    // One slice of waiting for a packet, under the camera's lock (which also
    // keeps the packet buffer to this thread until its copy).
    auto readPacket = [&](uint8_t* slot) {
        const std::lock_guard<std::mutex> lock(usbmutex);
        uint8_t* const packet = packetbuffer.get();
        std::memset(packet, 0, p_size);
        if (usbtype == ZORVEX_USBTYPE_WINUSB) {
            ULONG moved = 0;
            if (WinUsb_ReadPipe(handle, bulkinep, packet, p_size, &moved, nullptr)) {
                std::memcpy(slot, packet, p_size);
                return Packet::Read;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_SEM_TIMEOUT || error == ERROR_OPERATION_ABORTED) return Packet::Waiting;
            ZLOG("ZORVEX|ZRVCAM|readUSB2B|WinUsb_ReadPipe readUSB2B %d", static_cast<int>(error));
            return Packet::Failed;
        }
        ept->timeout = slice;
        LONG moved = static_cast<LONG>(p_size);
        if (ept->XferData(packet, moved)) {
            std::memcpy(slot, packet, p_size);
            return Packet::Read;
        }
        if (ept->lastError == ERROR_OPERATION_ABORTED && ept->bytesTransferred == 0) return Packet::Waiting;
        ZLOG("ZORVEX|ZRVCAM|readUSB2B|XferData readUSB2B %d", static_cast<int>(ept->lastError));
        ept->ResetPipe();
        ept->AbortPipe();
        return Packet::Failed;
    };
    // A cancel drops the frame wherever the read is: before a packet, while
    // one is awaited, and after the last one.
    auto cancelled = [&] {
        if (cancel == nullptr || cancel->load() == 0) return false;
        ZLOG("ZORVEX|ZRVCAM|readUSB2B|cancelled");
        return true;
    };
    uint32_t result = 0;
    for (uint32_t i = 0; i < p_num && result == 0; ++i) {
        ZLOG("ZORVEX|ZRVCAM|readUSB2B|i=%d", static_cast<int>(i));
        if (cancelled()) {
            result = ZRVCAM_FAILED;
            break;
        }
        uint8_t* const slot = destination + static_cast<size_t>(i) * p_size;
        Packet got = readPacket(slot);
        while (got == Packet::Waiting) {
            if (cancelled()) break;
            if (platform::clock::nowMs() >= deadline) {
                ZLOG("ZORVEX|ZRVCAM|readUSB2B|no packet within the limit");
                break;
            }
            Sleep(YIELD_MS);  // lets a command waiting for the lock in
            got = readPacket(slot);
        }
        if (got != Packet::Read) {
            result = ZRVCAM_FAILED;
            break;
        }
        stored = i + 1;
    }
    if (result == 0 && cancelled()) result = ZRVCAM_FAILED;
    ZLOG("ZORVEX|ZRVCAM|readUSB2B|Finished");
    return result;
}

void ZRVCAM::abortPacketWait(void* handle) {
    if (usbtype == ZORVEX_USBTYPE_WINUSB) {
        WinUsb_AbortPipe(handle, bulkinep);
    } else if (usbtype == ZORVEX_USBTYPE_CYUSB) {
        if (CCyUSBEndPoint* ept = cyusbEndpoint(handle, bulkinep, "abortPacketWait")) ept->AbortPipe();
    }
}

uint32_t ZRVCAM::sendBulkCommand(void* handle, uint8_t length, uint8_t* data) {
    return iTXD_Ex(handle, data, length, bulkoutep);
}

uint32_t ZRVCAM::sendBulkZeroByte(void* handle) {
    uint8_t zero = 0;
    return iTXD_Ex(handle, &zero, 1, bulkoutep);
}

uint32_t ZRVCAM::sendCoolerCommand(void* handle, uint8_t pwm, uint8_t flag) {
    uint8_t command[3] = {0x01, pwm, static_cast<uint8_t>((pwm != 0 ? 0x80 : 0) | (flag != 0 ? 0x01 : 0))};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

uint32_t ZRVCAM::setVitaCCDDigitalGain_INT(void* handle, uint8_t gain) {
    ZLOG("ZORVEX|ZRVCAM|setVitaCCDDigitalGain_INT");
    uint8_t command[2] = {6, gain};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

uint32_t ZRVCAM::setVitaCCDGain_INT(void* handle, uint16_t gain) {
    ZLOG("ZORVEX|ZRVCAM|setVitaCCDGain_INT");
    uint8_t command[3] = {2, MSB(gain), LSB(gain)};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

uint32_t ZRVCAM::setVitaCCDExp_INT(void* handle, uint32_t exposure) {
    ZLOG("ZORVEX|ZRVCAM|setVitaCCDExp_INT");
    uint8_t command[4] = {4, Byte2Of32(exposure), Byte1Of32(exposure), LSB(exposure)};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

uint32_t ZRVCAM::setVitaCCDLiveExp_INT(void* handle, uint16_t exposure) {
    ZLOG("ZORVEX|ZRVCAM|setVitaCCDLiveExp_INT");
    uint8_t command[3] = {5, MSB(exposure), LSB(exposure)};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

int16_t ZRVCAM::readTempSensorRaw(void* handle) {
    uint8_t status[TEMP_SENSOR_BYTES] = {};
    const uint32_t length = std::min(intinlen, TEMP_SENSOR_BYTES);
    if (length < intinlen) {
        ZLOG("ZORVEX|ZRVCAM|readTempSensorRaw|length %d cut to %d", static_cast<int>(intinlen),
             static_cast<int>(length));
    }
    iRXD_Ex(handle, status, length, static_cast<uint8_t>(intinep));
    return static_cast<int16_t>(status[1] << 8 | status[2]);
}
