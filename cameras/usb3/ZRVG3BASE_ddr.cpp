// The DDR frame reader: a single frame exposed into the camera's DDR memory
// is pulled out once the camera reports enough data there. Over USB the data
// moves in 80 KiB blocks with one transfer always outstanding and the rest in
// 2 KiB blocks; the frame starts after the block that ends with the marker.
// Behind a PCIe card the card's DDR count is awaited and the frame read in
// one go.
#include <algorithm>
#include <cstring>

#include "cameras/usb3/DDRFrameAssembler.h"
#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/SingleWait.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/PCIEIO.h"
#include "transport/QUSB.h"

namespace {

constexpr uint32_t MAIN_BLOCK = 81920;
constexpr uint32_t TAIL_BLOCK = 2048;
constexpr uint32_t SMALL_TARGET = 110;
constexpr uint32_t SMALL_TARGET_LEVEL = 10;
constexpr uint32_t TARGET_SLACK = 100;
constexpr uint32_t LARGE_TARGET = 2000;
constexpr DWORD LARGE_POLL_MS = 300;
constexpr DWORD SMALL_POLL_MS = 100;
constexpr DWORD PCIE_POLL_MS = 10;
constexpr int LEVEL_REFRESH_BLOCKS = 100;

// exposurestate while a read runs.
constexpr uint8_t EXPOSURE_WAITING = 2;
constexpr uint8_t EXPOSURE_TRANSFERRING = 3;
constexpr uint8_t EXPOSURE_DONE = 4;

// One read: the camera, its transport and the caller's constants.
class DDRRead {
public:
    DDRRead(ZRVG3BASE& camera, void* handle, uint32_t x, uint32_t y, uint32_t bits, uint32_t frames, int32_t kp1,
            int32_t kp2, uint32_t unit, uint32_t frameEnd, bool talo, uint32_t target)
        : camera_(camera),
          handle_(handle),
          frameBytes_(x * y * bits / 8),
          frames_(std::max<uint32_t>(frames, 1)),
          kp1_(kp1),
          kp2_(kp2),
          unit_(unit),
          frameEnd_(frameEnd != 0),
          talo_(talo),
          target_(target),
          start_(timeGetTime()),
          limitMs_(largesensor::SingleReadLimitMs(camera, handle)) {}

    uint32_t Usb(UsbStreamReader* reader);
    uint32_t Pcie(uint32_t frameLen);

private:
    bool expired() const { return double(DWORD(timeGetTime() - start_)) > limitMs_; }
    // Blocks of `block` bytes in `level` units, less `fewer`, without wrap.
    int64_t blocksIn(uint32_t level, uint32_t block, int32_t fewer) const {
        return static_cast<int64_t>(uint64_t(level) * unit_ / block) - fewer;
    }
    // Stops at the deadline during the transfer; false then.
    bool intime();
    bool quit() const { return camera_.flagquit != 0; }
    uint32_t level();
    enum class Level { Filled, Late, GaveUp };
    Level awaitLevel(uint32_t* level);
    void recoverHead(DDRFrameAssembler& frame);

    ZRVG3BASE& camera_;
    void* const handle_;
    const uint32_t frameBytes_;  // what a restart clears (32-bit product)
    const uint32_t frames_;
    const int32_t kp1_, kp2_;
    const uint32_t unit_;
    const bool frameEnd_;
    const bool talo_;
    const uint32_t target_;
    const DWORD start_;
    const double limitMs_;
};

uint32_t DDRRead::level() {
    const uint32_t value = talo_ ? camera_.readDDRNumTalo(handle_) : camera_.readDDRNum(handle_);
    camera_.ddrbuffercap = value;
    return value;
}

// Waits until the level reaches the target, then until two successive
// readings agree. Late when the deadline passed first; below the target
// the wait gives up for a caller of the stream lock or a lost camera.
DDRRead::Level DDRRead::awaitLevel(uint32_t* result) {
    const DWORD period = target_ > LARGE_TARGET ? LARGE_POLL_MS : SMALL_POLL_MS;
    // The frame of an exposure voided already is not delivered: nothing
    // waits for its transfer.
    if (SingleWaitGivesUp(handle_, false)) return Level::GaveUp;
    uint32_t previous = 0;
    uint32_t now = level();
    while (static_cast<int32_t>(now) < static_cast<int32_t>(target_) && !quit()) {
        if (expired()) return Level::Late;
        previous = now;
        now = level();
        ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Data In DDR %d ", now);
        if (!PauseForFrame(camera_, handle_, period, true)) return Level::GaveUp;
    }
    while (now != previous && !quit()) {
        if (expired()) return Level::Late;
        previous = now;
        now = level();
        ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| wait ddr data stable %d ", now);
        PauseForFrame(camera_, handle_, period, false);
    }
    *result = now;
    return Level::Filled;
}

// A wait that answers false was cancelled (or the camera is gone): reading
// stops there rather than counting an empty block or trying again. One that
// gave up leaves the camera exposing: the read asks again.
uint32_t DDRRead::Usb(UsbStreamReader* reader) {
    uint32_t ddr = 0;
    const Level waited = awaitLevel(&ddr);
    if (waited == Level::GaveUp) return ZORVEX_ERROR;
    const bool filled = waited == Level::Filled;
    // After a cancel a transfer would wait for the camera with no cancel
    // left to end it.
    if (!filled || quit()) {
        if (filled) {
            ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| cancelled during the DDR level poll, no transfer");
        } else {
            ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| DDR level below the target at the deadline, no transfer");
        }
        camera_.exposurestate = EXPOSURE_DONE;
        camera_.WriteFPGAReg(handle_, REG_RUN, 0);
        return ZORVEX_ERROR;
    }
    camera_.BeforeDDRTransfer(frameBytes_);
    uint8_t* const raw = camera_.rawarray;
    const uint64_t capacity = raw != nullptr ? camera_.GetChipMemoryLength() : 0;
    // The level is the camera's word: no more blocks are read than the
    // buffer takes, one marker block for each frame of the shot.
    const int64_t mainMost = int64_t(frames_) * int64_t(capacity / MAIN_BLOCK + 1);
    int64_t blocks = std::min(blocksIn(ddr, MAIN_BLOCK, kp1_), mainMost);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Begin Transfer Data From DDR to computer  DDR  %d", ddr);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Read Cycle 1 Number %d", static_cast<int32_t>(blocks));
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Read Cycle 1 KP1 %d", kp1_);

    // A cancel aimed at an earlier read must not end this one.
    if (reader != nullptr && reader != releasedStreamReader() && reader->abortEvent != nullptr) {
        ResetEvent(reader->abortEvent);
    }
    const LostSingleWatch lost(reader);
    QUsbBeginReadRawDataSingle(reader, MAIN_BLOCK);
    camera_.exposurestate = EXPOSURE_TRANSFERRING;
    DDRFrameAssembler frame(raw, capacity, frameBytes_, frameEnd_);
    const auto dropped = [](uint32_t bytes) {
        ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| block of %d bytes past the buffer dropped", bytes);
    };
    bool cancelled = false;
    // Waits for the outstanding transfer; false when it was cancelled.
    const auto wait = [&](uint8_t** block, uint32_t* bytes, uint32_t expected) {
        cancelled = cancelled || !QUsbWaitForDataSingle(reader, block, bytes, expected);
        return !cancelled;
    };
    bool late = false;
    int counter = 0;
    while (blocks > 0 && !quit() && !(late = !intime())) {
        if (++counter == LEVEL_REFRESH_BLOCKS) {
            counter = 0;
            level();
        }
        uint8_t* block = nullptr;
        uint32_t bytes = 0;
        if (!wait(&block, &bytes, MAIN_BLOCK)) {
            ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| readusb failure");
            break;
        }
        --blocks;
        uint64_t head = 0;
        const DDRFrameAssembler::Block kind = frame.AddBlock(block, bytes, &head);
        if (kind == DDRFrameAssembler::Block::Head) {
            ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| start_position  %d", static_cast<uint32_t>(head));
        } else if (kind == DDRFrameAssembler::Block::Dropped) {
            dropped(bytes);
        }
        QUsbResumeRawDataReadSingle(reader, MAIN_BLOCK);
    }
    uint8_t* block = nullptr;
    uint32_t bytes = 0;
    if (!cancelled && !late && wait(&block, &bytes, MAIN_BLOCK)) {
        ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Read Cycle 2 %d", bytes);
        if (!frame.Append(block, bytes)) dropped(bytes);
    }
    const uint32_t rest = late ? 0 : level();
    // The tail only fills what is left of the buffer.
    const int64_t tailMost = int64_t((capacity - std::min(capacity, frame.Length()) + TAIL_BLOCK - 1) / TAIL_BLOCK);
    int64_t tail = std::min(blocksIn(rest, TAIL_BLOCK, kp2_), tailMost);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Read Cycle 3 DDR %d", rest);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Read Cycle 3 Number %d", static_cast<int32_t>(tail));
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Read Cycle 3 KP2 %d", kp2_);
    while (!cancelled && !late && !quit() && tail >= 1 && !(late = !intime())) {
        QUsbBeginReadRawDataSingle(reader, TAIL_BLOCK);
        if (!wait(&block, &bytes, TAIL_BLOCK)) break;
        if (!frame.Append(block, bytes)) {
            dropped(bytes);
            break;  // the buffer is full
        }
        --tail;
    }
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Finished All Read. TotalReadBytes %d",
         static_cast<uint32_t>(frame.Length()));
    QUsbStopReadRawDataSingle(reader);
    camera_.exposurestate = EXPOSURE_DONE;
    // The read drained the DDR all the same: asking again finds no leftover
    // to take for a frame.
    const bool blockLost = lost.any();
    if (blockLost) ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| a block was lost in the transfer, no frame");
    if (late || blockLost) {
        camera_.WriteFPGAReg(handle_, REG_RUN, 0);
        return ZORVEX_ERROR;
    }
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| DDR Data Remain %d", level());
    camera_.WriteFPGAReg(handle_, REG_RUN, 0);
    if (!frame.HeadFound()) recoverHead(frame);
    ZLOG("ZORVEX|ZRVG3BASE| Get Image Success");
    uint8_t version[FIRMWARE_VERSION_BYTES] = {};
    camera_.vendRXD(handle_, REQ_FIRMWARE_VERSION, version, sizeof version);
    ZLOG("ZORVEX|ZRVG3BASE| ReadImageInDDR_Tarvos|.........FW Version: %d %d %d", version[0], version[1], version[2]);
    return 0;
}

bool DDRRead::intime() {
    if (!expired()) return true;
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| deadline passed during the transfer, reading stops");
    return false;
}

void DDRRead::recoverHead(DDRFrameAssembler& frame) {
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Image Head Detector: No image head found, now try to do global "
         "search for rawarray to seek image head");
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Image Head Detector: raw length %d",
         static_cast<uint32_t>(frame.Length()));
    const int64_t head = frame.SearchHead();
    if (head < 0) return;
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Image Head Detecto: Find image head position = %d",
         static_cast<uint32_t>(head));
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| Image Head Detecto: Successfully recovered copy data | start %d "
         "length %d",
         static_cast<uint32_t>(head + sizeof DDRFrameMarker), static_cast<uint32_t>(frame.Length()));
}

// The card reads the frame straight into rawarray, which must hold the
// frame and one block more.
uint32_t DDRRead::Pcie(uint32_t frameLen) {
    if (camera_.rawarray == nullptr || uint64_t(frameLen) + PCIE_BLOCK_BYTES > camera_.GetChipMemoryLength()) {
        ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| frame of %d bytes does not fit rawarray", frameLen);
        return ZORVEX_ERROR;
    }
    while (camera_.flagquit != 1) {
        if (GetPCIESingleDDRNumber(handle_) >= frameLen) {
            camera_.BeforeDDRTransfer(frameBytes_);
            // A short block or a missing tail leaves part of rawarray unread:
            // no frame, unless a cancel ended the read (its caller's to judge).
            if (camera_.flagquit != 1 &&
                !QPCIEReadForDatasingle(handle_, camera_.rawarray, frameLen, &camera_.flagquit) &&
                camera_.flagquit != 1) {
                ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| PCIe frame read incomplete, no frame");
                return ZORVEX_ERROR;
            }
            break;
        }
        if (expired()) {
            ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| PCIe DDR count below the frame at the deadline");
            return ZORVEX_ERROR;
        }
        if (!PauseForFrame(camera_, handle_, PCIE_POLL_MS, true)) return ZORVEX_ERROR;
    }
    return 0;
}

}  // namespace

uint32_t ZRVG3BASE::DDRLevelTarget(uint32_t x, uint32_t y, uint32_t bits, uint32_t frames, uint32_t unit) {
    if (unit == 0) return 0;
    const uint32_t approx = bits / 8 * y * x * frames / unit;
    return approx <= SMALL_TARGET ? SMALL_TARGET_LEVEL : approx - TARGET_SLACK;
}

uint32_t ZRVG3BASE::ReadImageInDDR_Tarvos(void* handle, uint32_t x, uint32_t y, uint32_t bits, uint32_t frames,
                                          int32_t KP1, int32_t KP2, uint32_t unit, uint32_t FrameEnd, void*,
                                          int32_t TALO) {
    exposurestate = EXPOSURE_WAITING;
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| x y bit frames %d %d %d %d", x, y, bits, frames);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| KP1 KP2 %d %d", KP1, KP2);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| DDR UNIT %d", unit);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| FrameEnd Flag %d", FrameEnd);
    if (unit == 0) {
        ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| DDR unit 0 refused");
        return ZORVEX_ERROR;
    }
    const uint32_t approx = bits / 8 * y * x * frames / unit;
    const uint32_t target = DDRLevelTarget(x, y, bits, frames, unit);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| ApporxDDR %d", approx);
    ZLOG("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| ApproxDDR_Target:%d", target);
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return 0;
    DDRRead read(*this, handle, x, y, bits, frames, KP1, KP2, unit, FrameEnd, TALO != 0, target);
    switch (cydev[index].ioType.load()) {
        case ZORVEX_USBTYPE_CYUSB: return read.Usb(cydev[index].asyncio.load());
        case ZORVEX_USBTYPE_PCIE: return read.Pcie(static_cast<uint32_t>(cydev[index].frameLen.load()));
        default: return 0;
    }
}
