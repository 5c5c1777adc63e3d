// The single-frame DDR read the cooled classes with their own loop share
// (ZRVK35, ZRVK83, ZRVK58, ZRVK36, ZRVK65): poll the camera's DDR level
// until it reaches the frame's size and settles, pull 80 KiB blocks (one
// always queued ahead; a block ending on EE 11 DD 22 restarts the frame),
// one tail block, then 2 KiB blocks. What the classes do differently is a
// row of data (InlineDDRProfile), not a path of code.
#pragma once

#include <cstdint>

class ZRVG3BASE;

namespace cooled {

enum class DDRLevelRead : uint8_t {
    Units2048,  // 3 bytes, most significant first
    Raw4,       // 4 bytes, least significant first, 4-byte units
    Bytes512,   // 3 bytes, least significant first, times 512: bytes
};

struct InlineDDRProfile {
    const char* name;  // class word of the log lines
    DDRLevelRead level;
    uint32_t unit;  // bytes per level count after the read
    // approx: ccdimagew * ccdimageh * bits / 8 - 512,000 when set, else the
    // frame's bytes at its wire depth >> approxShift (32-bit unsigned)
    bool approxFromImage;
    uint32_t approxShift;
    // target = approx - targetLess when approx > targetAbove, else targetFloor
    uint32_t targetAbove, targetLess, targetFloor;
    uint32_t slowPollAbove;  // 300 ms polls above this target, else 100 ms
    bool writesExposureState;
    // n = (level * unit / 81920 - bigLess) * bigScaleNum / bigScaleDen
    int32_t bigLess, bigScaleNum, bigScaleDen;
    bool fpga98BeforeBlocks;
    bool beginAlways;  // else only over CyUSB
    // A head at or past this position restarts without clearing (UINT64_MAX: always clears).
    uint64_t keepFrom;
    // m = level * unit / 2048 + smallExtra, or with smallReserve50
    // q - 50 when q > 50, else q - 1 (q = level * unit / 2048)
    int32_t smallExtra;
    bool smallReserve50;
    bool smallEndsOnQuit;
    bool beepAfterStop;  // 500 Hz, 100 ms
    bool beepNoHead;     // 1000 Hz, 1 s
    bool headSearch;
    bool logsNoHead = false;  // "HEAD NOT FOUND" before the search
};

extern const InlineDDRProfile ZRVK35_DDR, ZRVK83_DDR, ZRVK58_DDR, ZRVK36_DDR, ZRVK65_DDR;

// What the read needs of the camera, so that a script can stand in for it.
class InlineDDRIo {
public:
    virtual ~InlineDDRIo() = default;
    virtual uint32_t Level() = 0;  // in the profile's unit, stored where control 51 reports it
    virtual bool CyUsb() = 0;  // the record's bus is CyUSB
    virtual void Begin(uint32_t bytes) = 0;
    virtual void Resume(uint32_t bytes) = 0;
    // The transfer queued last; false when it was cancelled or has no device.
    virtual bool Wait(uint8_t** block, uint32_t* bytes, uint32_t expected) = 0;
    virtual void Stop() = 0;
    virtual bool Quit() = 0;  // the caller cancelled
    virtual bool Late() = 0;  // the deadline passed
    virtual void Pause(uint32_t ms) = 0;
    // A pause while the level is below the target: false when the wait
    // gives up for a caller of the stream lock (nothing read, the camera
    // still exposing).
    virtual bool PauseBelowTarget(uint32_t ms) {
        Pause(ms);
        return true;
    }
    virtual void ExposureState(uint8_t state) = 0;
    virtual void ClearFpga98() = 0;
};

struct InlineDDRResult {
    uint32_t status;  // 0, or 0xFFFFFFFF when cancelled, late or given up (no frame)
    uint64_t length;  // bytes assembled from the buffer's start
    int64_t bigBlocks, smallBlocks;  // n and m as counted from the level
    bool headFound;
};

// The camera's DDR level read the profile's way (in its unit).
uint32_t ReadDDRLevel(ZRVG3BASE& camera, void* handle, DDRLevelRead how);

// imageBytes: ccdimagew * ccdimageh * bits / 8; frameBytes: the output
// frame at its wire depth.
InlineDDRResult RunInlineDDRRead(const InlineDDRProfile& p, InlineDDRIo& io, uint8_t* buffer, uint64_t capacity,
                                 uint32_t imageBytes, uint64_t frameBytes);

// The read into the camera's rawarray, over its single-transfer slot; the
// deadline is the exposure time plus the single-frame time-out.
InlineDDRResult ReadDDRFrameInline(ZRVG3BASE& camera, void* handle, const InlineDDRProfile& p);

}  // namespace cooled
