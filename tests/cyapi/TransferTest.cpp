// Queued and synchronous transfers against the simulated driver: FIFO
// completion, time-outs, aborts, resets, close and unplug.
#include <gtest/gtest.h>

#include <numeric>

#include "CyTestUtil.h"
#include "platform/Clock.h"

namespace {

using namespace cytest;

class CyTransferTest : public CyUsbTest {
protected:
    void SetUp() override { open(true); }

    sim::InEndpoint& stream() { return *camera->inEndpoint(0x81); }

    // Every transfer of the list is complete, each finished as cancelled.
    void expectCancelled(CCyUSBEndPoint& endpoint, const std::vector<Pending*>& transfers) {
        for (Pending* p : transfers) {
            ASSERT_TRUE(p->done());
            EXPECT_FALSE(p->finish(endpoint));
            EXPECT_EQ(p->length, 0);
            EXPECT_EQ(endpoint.ntStatus, STATUS_CANCELLED);
            EXPECT_EQ(endpoint.usbdStatus, sim::CyUsbDriver::kUsbdCancelled);
            EXPECT_EQ(endpoint.lastError, ERROR_OPERATION_ABORTED);
        }
    }
};

Bytes counting(size_t n, uint8_t first) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

TEST_F(CyTransferTest, SixteenQueuedTransfersCompleteInOrderWhileControlGoesOn) {
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    std::vector<Pending*> ring;
    for (int i = 0; i < 16; ++i) ring.push_back(&startTransfer(in, 64));
    driver->worker().drain();
    EXPECT_EQ(driver->pendingTransfers(0x81), 16u);
    for (Pending* p : ring) EXPECT_FALSE(p->done());

    // Control requests never wait behind the queued bulk transfers.
    camera->setVendorAnswer(0xC3, 0, 0, {0x11, 0x22});
    CCyControlEndPoint& control = *device->ControlEndPt;
    control.requestCode = 0xC3;
    Bytes answer(2);
    LONG length = 2;
    ASSERT_TRUE(control.ReadRequest(answer.data(), length));
    EXPECT_EQ(answer, (Bytes{0x11, 0x22}));

    // One unit completes only the oldest transfer.
    stream().pushUnit(counting(10, 0));
    ASSERT_TRUE(ring[0]->waitDone());
    driver->worker().drain();
    for (int i = 1; i < 16; ++i) EXPECT_FALSE(ring[i]->done()) << i;

    // A unit longer than a transfer fills it and goes on in the next one; a
    // unit's end (short or zero-length packet) ends a transfer early.
    stream().pushUnit(counting(100, 10));  // transfers 1 (64) and 2 (36)
    stream().pushUnit({});                 // transfer 3: zero-length
    for (uint8_t i = 4; i < 16; ++i) stream().pushUnit(Bytes(i, i));
    const std::vector<Bytes> expected = [] {
        std::vector<Bytes> e = {counting(10, 0), counting(64, 10), counting(36, 74), {}};
        for (uint8_t i = 4; i < 16; ++i) e.push_back(Bytes(i, i));
        return e;
    }();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ring[i]->waitDone());
        EXPECT_TRUE(ring[i]->finish(in));
        EXPECT_EQ(ring[i]->received(), expected[i]);
    }
    EXPECT_EQ(driver->pendingTransfers(0x81), 0u);
    EXPECT_EQ(stream().queuedBytes(), 0u);
}

TEST_F(CyTransferTest, XferDataTimesOutThroughAbortsAndReleasesOnlyAfterCompletion) {
    platform::clock::setScale(50);
    struct Case {
        const char* name;
        int lostAborts;
        size_t aborts;
    };
    const Case cases[] = {{"the first abort ends it", 0, 1}, {"the first abort is lost", 1, 2}};
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    in.timeout = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->log().clear();
        driver->ignoreAborts(c.lostAborts);
        driver->faults().holdBulk(0x81);
        Bytes buffer(512, 0xEE);
        LONG length = 512;
        EXPECT_FALSE(in.XferData(buffer.data(), length));
        EXPECT_EQ(length, 0);
        EXPECT_EQ(in.ntStatus, STATUS_CANCELLED);
        EXPECT_EQ(in.usbdStatus, sim::CyUsbDriver::kUsbdCancelled);
        // Nothing of the transfer is left in the driver once the call returned.
        EXPECT_EQ(driver->pendingTransfers(0x81), 0u);

        std::vector<sim::LogEntry> log = driver->log().entries();
        std::vector<double> aborts;
        double started = -1, cancelled = -1;
        for (const sim::LogEntry& e : log) {
            if (e.kind == Kind::Ioctl && e.code == CYIOCTL_DIRECT_TRANSFER) started = e.timeMs;
            if (e.kind == Kind::AbortPipe) aborts.push_back(e.timeMs);
            if (e.kind == Kind::BulkIn) {
                EXPECT_EQ(e.status, STATUS_CANCELLED);
                cancelled = e.timeMs;
            }
        }
        ASSERT_EQ(aborts.size(), c.aborts);
        ASSERT_GE(started, 0);
        ASSERT_GE(cancelled, 0);
        EXPECT_GE(aborts[0] - started, 1000.0);  // the endpoint's time-out first
        if (c.aborts == 2) {
            EXPECT_GE(aborts[1] - aborts[0], 50.0);
        }
        EXPECT_LE(cancelled, aborts.back());  // completed by the last abort
    }
}

TEST_F(CyTransferTest, AbortCompletesThePipesTransfersBeforeItself) {
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    CCyInterruptEndPoint& status = *device->InterruptInEndPt;
    std::vector<Pending*> queued = {&startTransfer(in, 64), &startTransfer(in, 64), &startTransfer(in, 64)};
    Pending& other = startTransfer(status, 4);
    driver->worker().drain();
    driver->log().clear();

    ASSERT_TRUE(in.AbortPipe());
    // Complete by the time the abort returned, each logged before the abort.
    std::vector<sim::LogEntry> log = driver->log().entries();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, Kind::Ioctl);
    EXPECT_EQ(log[0].code, CYIOCTL_ABORT_PIPE);
    EXPECT_EQ(log[0].data, Bytes{0x81});
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(log[i].kind, Kind::BulkIn) << sim::describe(log[i]);
        EXPECT_EQ(log[i].status, STATUS_CANCELLED);
    }
    EXPECT_EQ(log[4].kind, Kind::AbortPipe);
    EXPECT_EQ(log[4].endpoint, 0x81);
    expectCancelled(in, queued);

    // Another pipe's transfer is left alone, and data after the abort is not lost.
    EXPECT_FALSE(other.done());
    EXPECT_EQ(driver->pendingTransfers(0x82), 1u);
    ASSERT_TRUE(status.AbortPipe());
    expectCancelled(status, {&other});
    stream().pushUnit({1, 2, 3});
    Bytes buffer(8);
    LONG length = 8;
    ASSERT_TRUE(in.XferData(buffer.data(), length));
    EXPECT_EQ(length, 3);

    // Address 0 aborts held control transfers.
    driver->faults().holdControl(0xB7);
    CCyControlEndPoint& control = *device->ControlEndPt;
    control.requestCode = 0xB7;
    control.direction = 1;
    Pending& held = startTransfer(control, 4);
    EXPECT_EQ(driver->pendingTransfers(0), 1u);
    ASSERT_TRUE(control.AbortPipe());
    expectCancelled(control, {&held});
}

TEST_F(CyTransferTest, PortResetCancelsEverythingAndKeepsTheDevice) {
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    CCyBulkEndPoint& out = *device->BulkOutEndPt;
    CCyControlEndPoint& control = *device->ControlEndPt;
    std::vector<Pending*> streaming = {&startTransfer(in, 64), &startTransfer(in, 64)};
    Pending& status = startTransfer(*device->InterruptInEndPt, 4);
    driver->faults().holdBulk(0x01);
    Pending& sending = startTransfer(out, 4);
    driver->faults().holdControl(0xB8);
    control.requestCode = 0xB8;
    Pending& request = startTransfer(control, 2);
    driver->worker().drain();

    ASSERT_TRUE(device->ResetDevice());
    expectCancelled(in, streaming);
    expectCancelled(*device->InterruptInEndPt, {&status});
    expectCancelled(out, {&sending});
    expectCancelled(control, {&request});
    EXPECT_EQ(driver->portResets(), 1);
    EXPECT_EQ(camera->resets, 1);
    EXPECT_EQ(driver->log().count(Kind::PortReset), 1u);
    EXPECT_TRUE(camera->bulkOutData(0x01).empty());

    // Still enumerated under the same path, and the open handle still works.
    EXPECT_EQ(device->CountDevices(), 1);
    EXPECT_TRUE(driver->present());
    stream().pushUnit({7});
    Bytes buffer(4);
    LONG length = 4;
    ASSERT_TRUE(in.XferData(buffer.data(), length));
    EXPECT_EQ(length, 1);
}

TEST_F(CyTransferTest, AStalledPipeStaysHaltedUntilReset) {
    CCyBulkEndPoint& out = *device->BulkOutEndPt;
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    LONG length = 8;
    driver->faults().failBulk(0x01);  // a stall
    EXPECT_FALSE(out.XferData(data.data(), length));
    EXPECT_EQ(out.usbdStatus, sim::CyUsbDriver::kUsbdStall);
    EXPECT_TRUE(driver->halted(0x01));
    length = 8;
    EXPECT_FALSE(out.XferData(data.data(), length));
    EXPECT_TRUE(camera->bulkOutData(0x01).empty());

    // A pipe reset clears the halt and cancels nothing.
    Pending& waiting = startTransfer(in, 16);
    ASSERT_TRUE(out.ResetPipe());
    ASSERT_TRUE(in.ResetPipe());
    EXPECT_FALSE(driver->halted(0x01));
    driver->worker().drain();
    EXPECT_FALSE(waiting.done());
    EXPECT_EQ(driver->log().count(Kind::ResetPipe), 2u);
    length = 8;
    driver->faults().shortBulk(0x01, 3);
    ASSERT_TRUE(out.XferData(data.data(), length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(camera->bulkOutData(0x01), (Bytes{1, 2, 3}));

    // An IN transfer the device stalls halts its pipe; transfers behind it
    // go on once the pipe is reset.
    Pending& behind = startTransfer(in, 16);
    stream().pushTransfer({9}, sim::CyUsbDriver::kUsbdStall);
    stream().pushUnit({5, 6});
    ASSERT_TRUE(waiting.waitDone());
    EXPECT_FALSE(waiting.finish(in));
    EXPECT_EQ(in.usbdStatus, sim::CyUsbDriver::kUsbdStall);
    EXPECT_EQ(waiting.received(), Bytes{9});
    driver->worker().drain();
    EXPECT_FALSE(behind.done());
    ASSERT_TRUE(in.ResetPipe());
    ASSERT_TRUE(behind.waitDone());
    EXPECT_TRUE(behind.finish(in));
    EXPECT_EQ(behind.received(), (Bytes{5, 6}));
}

TEST_F(CyTransferTest, AHeldControlRequestEndsAtItsHeaderTimeout) {
    platform::clock::setScale(20);
    CCyControlEndPoint& control = *device->ControlEndPt;
    control.requestCode = 0xB9;
    control.direction = 1;
    control.timeout = 2000;
    driver->faults().holdControl(0xB9);
    Pending& held = startTransfer(control, 4);
    ASSERT_TRUE(held.waitDone());
    EXPECT_FALSE(held.finish(control));
    EXPECT_EQ(control.ntStatus, STATUS_IO_TIMEOUT);
    EXPECT_NE(control.usbdStatus, 0u);
    std::vector<sim::LogEntry> ended = driver->log().controls(0xB9);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_GE(ended[0].timeMs - ioctls(CYIOCTL_CONTROL_TRANSFER).back().timeMs, 2000.0);

    // A header time-out of 0 leaves it to an abort.
    control.timeout = 0;
    driver->faults().holdControl(0xB9);
    Pending& forever = startTransfer(control, 4);
    EXPECT_EQ(WaitForSingleObject(forever.overlapped.hEvent, 3000), WAIT_TIMEOUT);
    ASSERT_TRUE(control.AbortPipe());
    expectCancelled(control, {&forever});
}

TEST_F(CyTransferTest, UnplugFailsPendingAndLaterRequests) {
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    CCyControlEndPoint& control = *device->ControlEndPt;
    std::vector<Pending*> streaming = {&startTransfer(in, 64), &startTransfer(in, 64)};
    driver->faults().holdControl(0xBA);
    control.requestCode = 0xBA;
    Pending& request = startTransfer(control, 2);
    driver->worker().drain();

    driver->unplug();
    for (Pending* p : streaming) {
        ASSERT_TRUE(p->done());
        EXPECT_FALSE(p->finish(in));
        EXPECT_EQ(in.lastError, ERROR_DEVICE_NOT_CONNECTED);
        EXPECT_EQ(in.usbdStatus, sim::CyUsbDriver::kUsbdDeviceGone);
    }
    ASSERT_TRUE(request.done());
    EXPECT_FALSE(request.finish(control));
    EXPECT_NE(control.usbdStatus, 0u);

    Bytes buffer(8);
    LONG length = 8;
    EXPECT_FALSE(in.XferData(buffer.data(), length));
    EXPECT_EQ(in.usbdStatus, sim::CyUsbDriver::kUsbdDeviceGone);
    length = 8;
    EXPECT_FALSE(control.ReadRequest(buffer.data(), length));
    length = 8;
    EXPECT_FALSE(device->BulkOutEndPt->XferData(buffer.data(), length));
    EXPECT_FALSE(in.ResetPipe());
    EXPECT_FALSE(in.AbortPipe());
    EXPECT_FALSE(device->ResetDevice());
    EXPECT_EQ(driver->portResets(), 0);
    EXPECT_EQ(device->CountDevices(), 0);
    EXPECT_FALSE(device->Open(0));
}

TEST_F(CyTransferTest, ClosingTheHandleCancelsItsTransfers) {
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    std::vector<Pending*> streaming = {&startTransfer(in, 64), &startTransfer(in, 64)};

    // Another handle on the same device keeps its own transfer.
    CCyUSBDevice second(nullptr, CYUSBDRV_GUID, true);
    ASSERT_TRUE(second.IsOpen());
    Pending& kept = startTransfer(*second.BulkInEndPt, 64);
    driver->worker().drain();

    ASSERT_TRUE(CloseHandle(device->driverHandle));
    expectCancelled(in, streaming);
    EXPECT_FALSE(kept.done());
    EXPECT_EQ(driver->pendingTransfers(0x81), 1u);
    stream().pushUnit({4, 2});
    ASSERT_TRUE(kept.waitDone());
    EXPECT_TRUE(kept.finish(*second.BulkInEndPt));
    EXPECT_EQ(kept.received(), (Bytes{4, 2}));
}

TEST_F(CyTransferTest, FinishingAPendingTransferKeepsItsContext) {
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    Pending& transfer = startTransfer(in, 16);
    driver->worker().drain();
    LONG length = 16;
    EXPECT_FALSE(in.FinishDataXfer(transfer.buffer.data(), length, &transfer.overlapped, transfer.context));
    EXPECT_EQ(in.lastError, ERROR_IO_INCOMPLETE);
    EXPECT_EQ(length, 0);

    // The driver completes into the context it still holds; the same context
    // is finished afterwards.
    stream().pushUnit({1, 2, 3});
    ASSERT_TRUE(transfer.waitDone());
    EXPECT_TRUE(transfer.finish(in));
    EXPECT_EQ(transfer.received(), (Bytes{1, 2, 3}));
}

}  // namespace
