// The transfer ring against the simulated CyUSB driver with scripted
// transfers: slot order, both recovery types, aborts, stops, and the
// single-transfer form.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <future>

#include "DeviceFixture.h"
#include "platform/Waits.h"

namespace {

using namespace streamtest;
using Kind = sim::LogEntry::Kind;

auto isKind(Kind kind) {
    return [kind](const sim::LogEntry& e) { return e.kind == kind; };
}

class RingTestThreaded : public DeviceTest {
protected:
    // Waits for the next slot; answers its index (-1 on failure).
    int next(uint32_t* length = nullptr) {
        uint8_t* data = nullptr;
        uint32_t n = 0;
        if (!QUsbWaitForData(reader(), &data, &n)) return -1;
        if (length != nullptr) *length = n;
        for (int i = 0; i < USB_TRANSFER_SLOTS; ++i) {
            if (reader()->slots[i].buffer.get() == data) return i;
        }
        ADD_FAILURE() << "buffer of no slot";
        return -2;
    }

    // A thread sleeps in a wait on the abort event, so that a signal given
    // now ends a wait in progress.
    bool waiterSleeps() {
        return eventually([this] { return platform::waits::waitersOn(reader()->abortEvent) == 1; });
    }

    int slotsWithContext() {
        const UsbStreamReader* r = reader();
        return int(std::count_if(std::begin(r->slots), std::end(r->slots),
                                 [](const UsbTransferSlot& s) { return s.context != nullptr; }));
    }
};

TEST_F(RingTestThreaded, InitTransferSetsTheTransferSizeAndBindsTheDevice) {
    open(0xC368);
    EXPECT_EQ(driver->transferSize(kStreamEndpoint), USB_TRANSFER_SIZE);
    EXPECT_EQ(reader()->device.load(), device.get());
    EXPECT_FALSE(InitTransfer(nullptr));
    CCyUSBDevice unbound(nullptr, CYUSBDRV_GUID, false);
    EXPECT_FALSE(InitTransfer(&unbound)) << "no record holds it";
    cydev[kRecord].asyncio = releasedStreamReader();
    EXPECT_FALSE(InitTransfer(device.get()));
    cydev[kRecord].asyncio = nullptr;
    EXPECT_FALSE(InitTransfer(device.get()));
}

// The ring's buffers are present before their first transfer: the driver
// then fills a fresh slot without a page fault while the data waits.
TEST_F(RingTestThreaded, SlotBuffersArePresentBeforeTheirFirstTransfer) {
    open(0xC368);
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const UsbTransferSlot& slot : reader()->slots) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(slot.buffer.get()) / page * page;
        const uintptr_t end = reinterpret_cast<uintptr_t>(slot.buffer.get()) + USB_TRANSFER_SIZE;
        std::vector<unsigned char> present((end - begin + page - 1) / page);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), end - begin, present.data()), 0);
        EXPECT_TRUE(std::all_of(present.begin(), present.end(), [](unsigned char p) { return (p & 1) != 0; }));
    }
    EXPECT_TRUE(QUsbStopReadRawData(reader()));
}

TEST_F(RingTestThreaded, EveryCallRefusesAMissingReaderOrDevice) {
    UsbStreamReader unbound;
    for (UsbStreamReader* r : {static_cast<UsbStreamReader*>(nullptr), releasedStreamReader(), &unbound}) {
        uint8_t* data = nullptr;
        uint32_t length = 0;
        EXPECT_FALSE(QUsbBeginReadRawData(r));
        EXPECT_FALSE(QUsbWaitForData(r, &data, &length));
        EXPECT_FALSE(QUsbResumeRawDataRead(r));
        EXPECT_FALSE(QUsbAbortWait(r));
        EXPECT_FALSE(QUsbStopReadRawData(r));
        EXPECT_FALSE(QUsbBeginReadRawDataSingle(r, 4096));
        EXPECT_FALSE(QUsbWaitForDataSingle(r, &data, &length, 4096));
        EXPECT_FALSE(QUsbResumeRawDataReadSingle(r, 4096));
        EXPECT_FALSE(QUsbStopReadRawDataSingle(r));
        AbortTransfer(r);
    }
}

TEST_F(RingTestThreaded, SlotsCompleteInOrderAndAResumedSlotComesAgainAfterTheOthers) {
    open(0xC368);
    for (const UsbTransferSlot& slot : reader()->slots) EXPECT_EQ(slot.buffer, nullptr) << "no stream, no buffers";
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    for (const UsbTransferSlot& slot : reader()->slots) EXPECT_NE(slot.buffer, nullptr);
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbBeginReadRawData|QUsbBeginReadRawData"));
    EXPECT_EQ(pending(), 16u);
    EXPECT_EQ(reader()->current, -1);
    for (int k = 0; k < 17; ++k) {
        endpoint().pushTransfer(Bytes(100 + k, uint8_t(k)));
        uint32_t length = 0;
        ASSERT_EQ(next(&length), k % 16) << "wait " << k;
        EXPECT_EQ(length, uint32_t(100 + k));
        EXPECT_EQ(reader()->slots[k % 16].buffer[0], uint8_t(k));
        EXPECT_EQ(reader()->current, k % 16);
        ASSERT_TRUE(QUsbResumeRawDataRead(reader()));
    }
    EXPECT_EQ(pending(), 16u);
}

struct Recovery {
    const char* name;
    uint16_t product;
    bool portReset;
};

class RecoveryTestThreaded : public RingTestThreaded, public ::testing::WithParamInterface<Recovery> {};

// The failed transfer's peers are given back by the driver (reset or abort)
// and finished before any slot is queued again: no completion of the old
// transfers may come after the first new one.
TEST_P(RecoveryTestThreaded, FailureResetsThenRequeuesAllSixteen) {
    open(GetParam().product);
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    for (int k = 0; k < 2; ++k) {
        endpoint().pushTransfer(Bytes(64, 1));
        ASSERT_EQ(next(), k);
        ASSERT_TRUE(QUsbResumeRawDataRead(reader()));
    }
    driver->log().clear();
    endpoint().pushTransfer({}, sim::CyUsbDriver::kUsbdStall);
    EXPECT_EQ(next(), -1);

    EXPECT_EQ(reader()->current, -1);
    EXPECT_EQ(slotsWithContext(), 16);
    EXPECT_EQ(pending(), 16u);
    EXPECT_FALSE(driver->halted(kStreamEndpoint));
    const std::vector<sim::LogEntry> entries = driver->log().entries();
    auto isRequeue = [](const sim::LogEntry& e) {
        return e.kind == Kind::Ioctl && e.code == CYIOCTL_DIRECT_TRANSFER;
    };
    auto firstRequeue = std::find_if(entries.begin(), entries.end(), isRequeue);
    ASSERT_NE(firstRequeue, entries.end());
    EXPECT_EQ(std::count_if(firstRequeue, entries.end(), isRequeue), 16);
    auto cancelledBefore = std::count_if(entries.begin(), firstRequeue, [](const sim::LogEntry& e) {
        return e.kind == Kind::BulkIn && e.status == STATUS_CANCELLED;
    });
    EXPECT_EQ(cancelledBefore, 15) << "every other transfer ended before the first was queued again";
    EXPECT_EQ(std::count_if(firstRequeue, entries.end(), isKind(Kind::BulkIn)), 0);
    if (GetParam().portReset) {
        EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 1"));
        EXPECT_EQ(driver->portResets(), 1);
        EXPECT_EQ(driver->log().count(Kind::ResetPipe), 0u);
    } else {
        const std::vector<std::string> lines = log.lines();
        const std::vector<std::string> steps = {"ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2",
                                                "ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2|FINISH RESET",
                                                "ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2|FINISH ABORT"};
        auto at = lines.begin();
        for (const std::string& step : steps) {
            at = std::find(at, lines.end(), step);
            EXPECT_NE(at, lines.end()) << step;
        }
        EXPECT_EQ(driver->portResets(), 0);
        auto reset = std::find_if(entries.begin(), entries.end(), isKind(Kind::ResetPipe));
        auto abort = std::find_if(entries.begin(), entries.end(), isKind(Kind::AbortPipe));
        EXPECT_LT(reset, abort);
        EXPECT_LT(abort, firstRequeue);
    }
    // The ring runs on from slot 0 with fresh data.
    endpoint().pushTransfer(Bytes(80, 0x42));
    uint32_t length = 0;
    EXPECT_EQ(next(&length), 0);
    EXPECT_EQ(length, 80u);
    EXPECT_EQ(reader()->slots[0].buffer[0], 0x42);
}

INSTANTIATE_TEST_SUITE_P(Products, RecoveryTestThreaded,
                         ::testing::Values(Recovery{"C412", 0xC412, false}, Recovery{"P1623", 0x1623, true},
                                           Recovery{"P0921", 0x0921, true}, Recovery{"C368", 0xC368, false}),
                         [](const ::testing::TestParamInfo<Recovery>& info) { return std::string(info.param.name); });

// The recovery kind of every product that resets its port, and of others
// beside them.
TEST_F(RingTestThreaded, EveryPortResetProductAndNoOtherResetsItsPort) {
    const uint16_t portReset[] = {0x0921, 0x0931, 0x0941, 0x1623, 0x1633, 0x1651,
                                  0x1671, 0x2951, 0x6953, 0x8323, 0x9001, 0xA815};
    const uint16_t others[] = {0x0951, 0x8311, 0xC412, 0xC368, 0x0922, 0x1624};
    auto recover = [this](uint16_t product) {
        open(product);
        EXPECT_TRUE(QUsbBeginReadRawData(reader()));
        endpoint().pushTransfer({}, sim::CyUsbDriver::kUsbdStall);
        EXPECT_EQ(next(), -1);
        const int resets = driver->portResets();
        close();
        return resets;
    };
    for (uint16_t product : portReset) EXPECT_EQ(recover(product), 1) << std::hex << product;
    for (uint16_t product : others) EXPECT_EQ(recover(product), 0) << std::hex << product;
}

TEST_F(RingTestThreaded, AbortWaitEndsAWaitInProgress) {
    open(0xC368);
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    auto waiting = std::async(std::launch::async, [this] { return next(); });
    ASSERT_TRUE(waiterSleeps());
    EXPECT_TRUE(QUsbAbortWait(reader()));
    EXPECT_EQ(waiting.get(), -1);
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbAbortWait|QUsbAbortWait"));
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbWaitForData|QUsbWaitForData Exit"));
    EXPECT_EQ(reader()->current, -1);
    EXPECT_EQ(pending(), 16u) << "an abort of the wait leaves the transfers queued";
    // One signal ends one wait.
    endpoint().pushTransfer(Bytes(10, 7));
    EXPECT_EQ(next(), 0);
}

TEST_F(RingTestThreaded, AbortTransferLogsAndSignals) {
    open(0xC368);
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    AbortTransfer(reader());
    EXPECT_TRUE(log.hasLine("ZORVEX|CYUSBIO|AbortTransfer|AbortTransfer"));
    EXPECT_EQ(next(), -1);
}

// A driver that lost the first abort is asked again until it gives the
// transfers back.
TEST_F(RingTestThreaded, StopGivesEveryPendingTransferBack) {
    open(0xC368);
    for (int lost : {0, 1}) {
        ASSERT_TRUE(QUsbBeginReadRawData(reader()));
        ASSERT_EQ(pending(), 16u);
        driver->log().clear();
        driver->ignoreAborts(lost);
        EXPECT_TRUE(QUsbStopReadRawData(reader()));
        EXPECT_EQ(slotsWithContext(), 0) << lost;
        EXPECT_EQ(pending(), 0u) << lost;
        EXPECT_EQ(driver->log().count(Kind::AbortPipe), size_t(1 + lost));
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbStopReadRawData|QUsbStopReadRawData"));
}

TEST_F(RingTestThreaded, BeginAgainWithTransfersPendingGivesThemBackFirst) {
    open(0xC368);
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    ASSERT_TRUE(QUsbBeginReadRawData(reader()));
    EXPECT_EQ(pending(), 16u);
    EXPECT_EQ(slotsWithContext(), 16);
    endpoint().pushTransfer(Bytes(10, 9));
    EXPECT_EQ(next(), 0);
}

TEST_F(RingTestThreaded, StopTransferOnlyLogs) {
    open(0x0205);  // format 933
    GetAsyQCamFrameFormat(device.get());
    ASSERT_EQ(cydev[kRecord].frameFormat.load(), 933);
    StopTransfer(kRecord);
    EXPECT_TRUE(log.hasLine("ZORVEX|CYUSBIO|StopTransfer|StopTransfer"));
    EXPECT_EQ(WaitForSingleObject(reader()->abortEvent, 0), DWORD(WAIT_TIMEOUT));
}

class SingleTestThreaded : public RingTestThreaded {
protected:
    void SetUp() override {
        open(0xC412);
        // Stale bytes in the slot, as an earlier transfer leaves them (the ring
        // makes a slot's buffer at its first transfer, so this is that buffer).
        reader()->slots[0].buffer.reset(new uint8_t[USB_TRANSFER_SIZE]);
        std::fill(reader()->slots[0].buffer.get(), reader()->slots[0].buffer.get() + USB_TRANSFER_SIZE, 0xA5);
    }
    struct Result {
        bool ok;
        uint8_t* data;
        uint32_t length;
    };
    Result waitSingle(uint32_t expected) {
        Result r{false, nullptr, 0xDEAD};
        r.ok = QUsbWaitForDataSingle(reader(), &r.data, &r.length, expected);
        return r;
    }
    bool allZero(const Result& r) {
        return std::all_of(r.data, r.data + r.length, [](uint8_t b) { return b == 0; });
    }
};

TEST_F(SingleTestThreaded, ChunksArriveInSlotZero) {
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), 4096));
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbBeginReadRawDataSingle|QUsbBeginReadRawData"));
    endpoint().pushUnit(Bytes(6000, 0x11));
    Result r = waitSingle(4096);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.data, reader()->slots[0].buffer.get());
    EXPECT_EQ(r.length, 4096u);
    EXPECT_EQ(r.data[4095], 0x11);
    ASSERT_TRUE(QUsbResumeRawDataReadSingle(reader(), 4096));
    r = waitSingle(4096);
    EXPECT_EQ(r.length, 6000u - 4096u) << "the unit's end ends the transfer";
    EXPECT_EQ(QUsbLostSingles(reader()), 0u);
    EXPECT_TRUE(QUsbStopReadRawDataSingle(reader()));
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbWaitForDataSingle|QUsbWaitForData"));
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbResumeRawDataReadSingle|QUsbResumeRawDataRead"));
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbStopReadRawDataSingle|QUsbStopReadRawData"));
    EXPECT_TRUE(platform::recorder::beeps().empty());
}

TEST_F(SingleTestThreaded, FailedChunkArrivesAsZerosAfterReset) {
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), 131072));
    endpoint().pushTransfer({}, sim::CyUsbDriver::kUsbdStall);
    Result r = waitSingle(131072);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 131072u);
    EXPECT_TRUE(allZero(r));
    EXPECT_EQ(QUsbLostSingles(reader()), 1u) << "the zeros are counted as a lost block";
    EXPECT_EQ(r.data[131072], 0xA5) << "only the expected bytes are cleared";
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbWaitForDataSingle|FinishDataXfer ERROR detected,Try to recover"));
    const auto beeps = platform::recorder::beeps();
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].frequency, 4000u);
    EXPECT_EQ(beeps[0].duration, 100u);
    EXPECT_GE(driver->log().count(Kind::ResetPipe), 1u);
    EXPECT_FALSE(driver->halted(kStreamEndpoint));
    EXPECT_EQ(reader()->slots[0].context, nullptr);
}

TEST_F(SingleTestThreaded, ChunkLongerThanASlotIsRefused) {
    EXPECT_FALSE(QUsbBeginReadRawDataSingle(reader(), USB_TRANSFER_SIZE + 1));
    EXPECT_EQ(pending(), 0u);
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), USB_TRANSFER_SIZE));
    EXPECT_FALSE(QUsbResumeRawDataReadSingle(reader(), 16)) << "slot 0 is still pending";
    EXPECT_EQ(pending(), 1u);
}

// A cancel ends the wait at once: the transfer is aborted and given back,
// and the wait answers false with no data (no zero chunk, no beep).
TEST_F(SingleTestThreaded, CancelEndsTheWaitAtOnce) {
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), 65536));
    auto waiting = std::async(std::launch::async, [this] { return waitSingle(65536); });
    ASSERT_TRUE(waiterSleeps());
    EXPECT_TRUE(QUsbAbortWait(reader()));
    Result r = waiting.get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(reader()->slots[0].context, nullptr);
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(platform::recorder::beeps().empty());
    EXPECT_TRUE(log.hasLine("ZORVEX|QUSB|QUsbWaitForDataSingle|QUsbWaitForData Exit"));
    // The next chunk is read normally.
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), 100));
    endpoint().pushUnit(Bytes(100, 3));
    r = waitSingle(100);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 100u);
}

// The camera pulled out during a chunk: the chunk ends at once as a failed
// one (zeros), and so does every later chunk, so a reader that goes on
// through its frame never waits for a camera that is gone.
TEST_F(SingleTestThreaded, UnplugDuringAChunkEndsItAndEveryLaterOneAtOnce) {
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), 65536));
    auto waiting = std::async(std::launch::async, [this] { return waitSingle(65536); });
    ASSERT_TRUE(waiterSleeps());
    driver->unplug();
    Result r = waiting.get();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 65536u);
    EXPECT_TRUE(allZero(r));
    for (int chunk = 0; chunk < 3; ++chunk) {
        QUsbResumeRawDataReadSingle(reader(), 65536);
        r = waitSingle(65536);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.length, 65536u);
        EXPECT_TRUE(allZero(r));
    }
    EXPECT_TRUE(QUsbStopReadRawDataSingle(reader()));
    EXPECT_EQ(reader()->slots[0].context, nullptr);
}

// After the time-out the transfer is aborted and waited for before its
// buffer is cleared and handed out.
TEST_F(SingleTestThreaded, TimedOutChunkIsAbortedAndWaitedForBeforeItIsCleared) {
    platform::clock::setScale(200);
    ASSERT_TRUE(QUsbBeginReadRawDataSingle(reader(), 4096));
    Result r = waitSingle(4096);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 4096u);
    EXPECT_TRUE(allZero(r));
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(reader()->slots[0].context, nullptr);
    const std::vector<sim::LogEntry> entries = driver->log().entries();
    auto cancelled = std::find_if(entries.begin(), entries.end(), [](const sim::LogEntry& e) {
        return e.kind == Kind::BulkIn && e.status == STATUS_CANCELLED;
    });
    auto reset = std::find_if(entries.begin(), entries.end(), isKind(Kind::ResetPipe));
    ASSERT_NE(cancelled, entries.end());
    EXPECT_LT(cancelled, reset);
}

}  // namespace
