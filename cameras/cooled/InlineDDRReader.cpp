#include "cameras/cooled/InlineDDRReader.h"

#include <limits>

#include "cameras/cooled/CooledOps.h"
#include "cameras/usb3/DDRFrameAssembler.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/SingleWait.h"
#include "platform/win32.h"
#include "transport/QUSB.h"

namespace cooled {

namespace {

constexpr uint32_t BIG_BLOCK = 81920, SMALL_BLOCK = 2048;
constexpr uint32_t SLOW_POLL_MS = 300, FAST_POLL_MS = 100;
constexpr int LEVEL_REFRESH_BLOCKS = 100;
constexpr uint32_t IMAGE_RESERVE = 512000;
constexpr int32_t SMALL_RESERVE = 50;
constexpr uint16_t LEVEL_INDEX = 4;
constexpr uint32_t LEVEL_BYTES_PER_COUNT = 512;
constexpr uint8_t WAITING = 2, TRANSFERRING = 3, TRANSFERRED = 4;
constexpr uint64_t ALWAYS = std::numeric_limits<uint64_t>::max();
constexpr uint32_t NO_FRAME = 0xFFFFFFFFu;

#define INLINE_LOG(fmt, ...) ZLOG("ZORVEX|%s|GetSingleFrame|" fmt, p.name, ##__VA_ARGS__)

// One read: the profile, the transfers and the frame put together.
class InlineRead {
public:
    InlineRead(const InlineDDRProfile& profile, InlineDDRIo& io, uint8_t* buffer, uint64_t capacity,
               uint64_t frameBytes)
        : p(profile), io_(io), frame_(buffer, capacity, frameBytes, true, profile.keepFrom) {}

    InlineDDRResult Run(uint32_t target);

private:
    bool Stopped() { return io_.Quit() || io_.Late(); }
    // The level at or above the target, then two equal readings; false when
    // cancelled, late or given up.
    bool Settle(uint32_t target, uint32_t* level);
    void BigBlocks();
    void TailBlock();
    void SmallBlocks();
    void Store(const uint8_t* block, uint32_t bytes, bool markerTest);

    const InlineDDRProfile& p;
    InlineDDRIo& io_;
    DDRFrameAssembler frame_;
    int64_t n_ = 0, m_ = 0;
    bool overflowLogged_ = false;
    bool gaveUp_ = false;
};

bool InlineRead::Settle(uint32_t target, uint32_t* result) {
    const uint32_t period = target > p.slowPollAbove ? SLOW_POLL_MS : FAST_POLL_MS;
    uint32_t previous = 0;
    uint32_t now = io_.Level();
    while (static_cast<int32_t>(now) < static_cast<int32_t>(target) && !io_.Quit()) {
        if (io_.Late()) return false;
        previous = now;
        now = io_.Level();
        INLINE_LOG("Data In DDR %d ", now);
        if (!io_.PauseBelowTarget(period)) {
            gaveUp_ = true;
            return false;
        }
    }
    while (now != previous && !io_.Quit()) {
        if (io_.Late()) return false;
        previous = now;
        now = io_.Level();
        INLINE_LOG("wait stable %d ", now);
        io_.Pause(period);
    }
    *result = now;
    return !io_.Quit();
}

// Every store stays inside the buffer: a block that does not fit is still
// read, so the DDR drains, but dropped.
void InlineRead::Store(const uint8_t* block, uint32_t bytes, bool markerTest) {
    bool dropped = false;
    if (markerTest) {
        uint64_t head = 0;
        const DDRFrameAssembler::Block kind = frame_.AddBlock(block, bytes, &head);
        if (kind == DDRFrameAssembler::Block::Head) INLINE_LOG("start_position  %d", static_cast<uint32_t>(head));
        dropped = kind == DDRFrameAssembler::Block::Dropped;
    } else {
        dropped = !frame_.Append(block, bytes);
    }
    if (dropped && !overflowLogged_) {
        overflowLogged_ = true;
        INLINE_LOG("DDR holds more than the frame buffer: blocks from byte %d on are dropped",
                   static_cast<uint32_t>(frame_.Length()));
    }
}

void InlineRead::BigBlocks() {
    int counter = 0;
    while (n_ > 0 && !Stopped()) {
        if (++counter == LEVEL_REFRESH_BLOCKS) {
            counter = 0;
            io_.Level();
        }
        uint8_t* block = nullptr;
        uint32_t bytes = 0;
        if (io_.Wait(&block, &bytes, BIG_BLOCK)) {
            --n_;
            Store(block, bytes, true);
        } else {
            INLINE_LOG("readusb failur");
        }
        io_.Resume(BIG_BLOCK);
    }
}

void InlineRead::TailBlock() {
    INLINE_LOG(" DDR Data Remain  %d", io_.Level());
    uint8_t* block = nullptr;
    uint32_t bytes = 0;
    if (!Stopped()) {
        if (io_.Wait(&block, &bytes, BIG_BLOCK)) {
            Store(block, bytes, false);
        } else {
            INLINE_LOG("readusb failur");
        }
    }
    INLINE_LOG("Finished BIG PACKAGE Read. TotalReadBytes %d", static_cast<uint32_t>(frame_.Length()));
}

void InlineRead::SmallBlocks() {
    const uint32_t level = io_.Level();
    INLINE_LOG("DDR Data Remain  %d", level);
    const int64_t q = int64_t(level) * p.unit / SMALL_BLOCK;
    m_ = p.smallReserve50 ? (q > SMALL_RESERVE ? q - SMALL_RESERVE : q - 1) : q + p.smallExtra;
    INLINE_LOG("DDR Data Remain read : total  %d", static_cast<int32_t>(m_));
    if (m_ <= 0 || io_.Quit()) return;
    io_.Resume(SMALL_BLOCK);
    for (int64_t left = m_; left > 0;) {
        if ((p.smallEndsOnQuit && io_.Quit()) || io_.Late()) break;
        uint8_t* block = nullptr;
        uint32_t bytes = 0;
        if (io_.Wait(&block, &bytes, SMALL_BLOCK)) {
            --left;
            INLINE_LOG("DDR Data Remain read : total  %d", static_cast<int32_t>(left));
            Store(block, bytes, false);
        } else {
            INLINE_LOG("readusb failure");
            if (io_.Quit()) break;
        }
        io_.Resume(SMALL_BLOCK);
    }
}

InlineDDRResult InlineRead::Run(uint32_t target) {
    InlineDDRResult r{NO_FRAME, 0, 0, 0, false};
    if (p.writesExposureState) io_.ExposureState(WAITING);
    uint32_t level = 0;
    const bool settled = Settle(target, &level);
    // A cancel ends the read here whatever the profile: a transfer started
    // now would wait for the camera with no cancel left to end it.
    if (!settled) {
        if (gaveUp_) {
            INLINE_LOG("the wait gave up before the frame, no transfer");
        } else if (io_.Late()) {
            INLINE_LOG("DDR level below the target at the deadline, no transfer");
        } else {
            INLINE_LOG("cancelled after the poll, no transfer");
        }
        return r;
    }
    n_ = (int64_t(level) * p.unit / BIG_BLOCK - p.bigLess) * p.bigScaleNum / p.bigScaleDen;
    r.bigBlocks = n_;
    INLINE_LOG("Begin Trasnfer Data From DDR to computer  DDR  %d", level);
    INLINE_LOG("TotalRead  %d", static_cast<int32_t>(n_));
    if (p.beginAlways || io_.CyUsb()) io_.Begin(BIG_BLOCK);
    if (p.writesExposureState) io_.ExposureState(TRANSFERRING);
    if (p.fpga98BeforeBlocks) io_.ClearFpga98();
    BigBlocks();
    TailBlock();
    SmallBlocks();
    r.smallBlocks = m_;
    io_.Stop();
    INLINE_LOG("DDR Data Remain 2  %d", io_.Level());
    INLINE_LOG("Finished All Read. TotalReadBytes %d", static_cast<uint32_t>(frame_.Length()));
    // The second stop ends the transfer the small blocks left queued.
    io_.Stop();
    if (p.writesExposureState) io_.ExposureState(TRANSFERRED);
    INLINE_LOG("DDR remain after usb read %d", io_.Level());
    if (p.beepAfterStop) Beep(500, 100);
    r.headFound = frame_.HeadFound();
    if (!r.headFound) {
        if (p.beepNoHead) Beep(1000, 1000);
        if (p.logsNoHead) INLINE_LOG("HEAD NOT FOUND");
        if (p.headSearch) {
            INLINE_LOG(" Image Head Detector: No image head found, now try to do global search for rawarray to "
                       "seek image head");
            INLINE_LOG(" Image Head Detecto: raw array length %d", static_cast<uint32_t>(frame_.Length()));
            const int64_t head = frame_.SearchHead();
            if (head >= 0) {
                INLINE_LOG(" Image Head Detecto: Find image head position = %d", static_cast<uint32_t>(head));
                INLINE_LOG(" Image Head Detecto: Successfully recovered copy data %d",
                           static_cast<uint32_t>(frame_.Length()));
            }
        }
    }
    r.length = frame_.Length();
    // A read that a cancel or the deadline cut short is no frame.
    r.status = Stopped() ? NO_FRAME : 0;
    return r;
}

class CameraIo final : public InlineDDRIo {
public:
    CameraIo(ZRVG3BASE& camera, void* handle, const InlineDDRProfile& p, UsbStreamReader* reader, bool cyusb)
        : c_(camera),
          handle_(handle),
          p_(p),
          reader_(reader),
          cyusb_(cyusb),
          start_(timeGetTime()),
          limitMs_(largesensor::SingleReadLimitMs(camera, handle)) {}

    uint32_t Level() override {
        const uint32_t v = ReadDDRLevel(c_, handle_, p_.level);
        c_.ddrbuffercap = v;
        return v;
    }
    bool CyUsb() override { return cyusb_; }
    void Begin(uint32_t bytes) override {
        // A cancel aimed at an earlier read must not end this one.
        if (reader_ != nullptr && reader_ != releasedStreamReader() && reader_->abortEvent != nullptr) {
            ResetEvent(reader_->abortEvent);
        }
        QUsbBeginReadRawDataSingle(reader_, bytes);
    }
    void Resume(uint32_t bytes) override { QUsbResumeRawDataReadSingle(reader_, bytes); }
    bool Wait(uint8_t** block, uint32_t* bytes, uint32_t expected) override {
        return QUsbWaitForDataSingle(reader_, block, bytes, expected);
    }
    void Stop() override { QUsbStopReadRawDataSingle(reader_); }
    bool Quit() override { return c_.flagquit != 0; }
    bool lost() const { return lost_.any(); }
    bool Late() override { return double(DWORD(timeGetTime() - start_)) > limitMs_; }
    void Pause(uint32_t ms) override { PauseForFrame(c_, handle_, ms, false); }
    bool PauseBelowTarget(uint32_t ms) override { return PauseForFrame(c_, handle_, ms, true); }
    void ExposureState(uint8_t state) override { c_.exposurestate = state; }
    void ClearFpga98() override { c_.WriteFPGAReg(handle_, REG_SINGLE_PRESET, 0); }

private:
    ZRVG3BASE& c_;
    void* const handle_;
    const InlineDDRProfile& p_;
    UsbStreamReader* const reader_;
    const bool cyusb_;
    const DWORD start_;
    const double limitMs_;
    const LostSingleWatch lost_{reader_};
};

}  // namespace

uint32_t ReadDDRLevel(ZRVG3BASE& c, void* handle, DDRLevelRead how) {
    switch (how) {
        case DDRLevelRead::Units2048: return c.readDDRNum(handle);
        case DDRLevelRead::Raw4: return c.readDDRNumRaw(handle);
        case DDRLevelRead::Bytes512: break;
    }
    uint8_t b[3] = {};
    c.vendRXD_Ex(handle, REQ_DDR_LEVEL, 0, LEVEL_INDEX, b, sizeof b);
    return (uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]) * LEVEL_BYTES_PER_COUNT;
}

// name, level, unit, approx (image, shift), target (above, less, floor), slow poll, exposurestate,
// n (less, scale), FPGA 98, begin always, keep from, m (extra, reserve 50),
// small loop ends on quit, beeps (stop, no head), head search, "HEAD NOT FOUND"
const InlineDDRProfile ZRVK35_DDR{"ZRVK35", DDRLevelRead::Units2048, 2048, false, 11, 110, 110, 10, 2000, true,
                                  1, 1, 1, false, false, 4096000, 30, false, false, false, true, true};
const InlineDDRProfile ZRVK83_DDR{"ZRVK83", DDRLevelRead::Units2048, 2048, false, 11, 110, 110, 10, 2000, true,
                                  1, 1, 1, false, false, 4096000, 0, false, false, true, false, false};
const InlineDDRProfile ZRVK58_DDR{"ZRVK58", DDRLevelRead::Raw4, 4, false, 2, 56320, 56320, 5120, 1024000,
                                  true, 1, 10748, 10766, true, false, 81920000, 0, false, true, true, true,
                                  true, true};
const InlineDDRProfile ZRVK36_DDR{"ZRVK36", DDRLevelRead::Units2048, 2048, false, 11, 110, 110, 10, 2000, true,
                                  1, 1, 1, false, true, 4096000, 0, false, false, true, false, false};
const InlineDDRProfile ZRVK65_DDR{"ZRVK65", DDRLevelRead::Bytes512, 1, true, 0, 110, 100, 10, 2000, false,
                                  3, 1, 1, false, false, ALWAYS, 0, true, true, false, false, true};

InlineDDRResult RunInlineDDRRead(const InlineDDRProfile& p, InlineDDRIo& io, uint8_t* buffer, uint64_t capacity,
                                 uint32_t imageBytes, uint64_t frameBytes) {
    // The frame's own bytes at its wire depth: an 8-bit shot fills half the
    // DDR a 16-bit one does, and a target of two bytes a pixel is never reached.
    const uint32_t approx =
        p.approxFromImage ? imageBytes - IMAGE_RESERVE : static_cast<uint32_t>(frameBytes) >> p.approxShift;
    const uint32_t target = approx > p.targetAbove ? approx - p.targetLess : p.targetFloor;
    INLINE_LOG("Approx DDR %d ", approx);
    INLINE_LOG("Approx DDR Target %d ", target);
    return InlineRead(p, io, buffer, capacity, frameBytes).Run(target);
}

InlineDDRResult ReadDDRFrameInline(ZRVG3BASE& c, void* handle, const InlineDDRProfile& p) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return {NO_FRAME, 0, 0, 0, false};
    const uint32_t bits = (c.chipoutputbits + 7) & ~7u;
    const uint64_t frameBytes = uint64_t(c.chipoutputsizex) * c.chipoutputsizey * bits / 8;
    const uint32_t imageBytes = c.ccdimagew * c.ccdimageh * bits / 8;
    const uint64_t capacity = c.rawarray != nullptr ? c.GetChipMemoryLength() : 0;
    // Over PCIe the transfer calls find no endpoint and answer false.
    CameraIo io(c, handle, p, cydev[index].asyncio.load(), cydev[index].bustype.load() == ZORVEX_USBTYPE_CYUSB);
    InlineDDRResult r = RunInlineDDRRead(p, io, c.rawarray, capacity, imageBytes, frameBytes);
    // The read drained the DDR all the same: asking again finds no leftover
    // to take for a frame.
    if (io.lost()) {
        INLINE_LOG("a block was lost in the transfer, no frame");
        r.status = NO_FRAME;
    }
    return r;
}

}  // namespace cooled
