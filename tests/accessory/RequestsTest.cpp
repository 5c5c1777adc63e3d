// The accessory exports that talk to the camera themselves: raw vendor
// requests, I2C registers, GPS settings and the synchronous bulk read, seen
// in the simulated camera's request record.
#include <functional>
#include <tuple>
#include <vector>

#include "tests/accessory/AccessoryFixture.h"
#include "tests/zrvcam/CyUsbFixture.h"

namespace {

using namespace accessorytest;
using zrvtest::Bytes;
using Out = std::tuple<uint8_t, uint16_t, uint16_t, Bytes>;

class Requests : public AccessoryFixture {
protected:
    std::vector<Out> sentRequests() const {
        std::vector<Out> all;
        for (const auto& r : camera->outRequests()) all.emplace_back(r.request, r.value, r.index, r.data);
        return all;
    }
};

TEST_F(Requests, VendorRequestsCarryTheirSetupAndData) {
    uint8_t data[2] = {0xAA, 0xBB};
    EXPECT_EQ(ZORVEXVendRequestWrite(handle(), 0xF1, 0x12, 0x34, 2, data), 0);
    EXPECT_EQ(sentRequests(), (std::vector<Out>{{0xF1, 0x12, 0x34, {0xAA, 0xBB}}}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ZORVEXVendRequestWrite|  ZORVEXVendRequestWrite   req = f1 value = 12 "
                            "index1 = 34 length = 2 data[0] = aa data[1] = bb"));

    camera->setVendorAnswer(0xC5, 1, 2, {1, 2, 3});
    Bytes in(4, 0xEE);
    EXPECT_EQ(ZORVEXVendRequestRead(handle(), 0xC5, 1, 2, 3, in.data()), 0);
    EXPECT_EQ(in, (Bytes{1, 2, 3, 0xEE}));

    // More than a control transfer carries is refused without I/O; a failed
    // request reads 65535.
    std::vector<uint8_t> large(70000);
    EXPECT_EQ(ZORVEXVendRequestWrite(handle(), 0xF1, 0, 0, 70000, large.data()), 0xFFFF);
    EXPECT_EQ(ZORVEXVendRequestRead(handle(), 0xC5, 0, 0, 70000, large.data()), 0xFFFF);
    device->faults().failControl(0xF1);
    EXPECT_EQ(ZORVEXVendRequestWrite(handle(), 0xF1, 0, 0, 2, data), 0xFFFF);
    EXPECT_EQ(sentRequests().size(), 1u);
}

// The entry line reads only the bytes the caller gave, also for a camera
// that is not asked.
TEST_F(Requests, WriteLineReadsOnlyTheDataGiven) {
    record().isopen = 0;
    uint8_t one = 0x7E;
    EXPECT_EQ(ZORVEXVendRequestWrite(handle(), 0xA1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ZORVEXVendRequestWrite(nullptr, 0xA2, 0, 0, 1, &one), 0);
    EXPECT_EQ(ZORVEXVendRequestWrite(handle(), 0xA3, 0, 0, 5, nullptr), 0);
    EXPECT_TRUE(log.contains("req = a1 value = 0 index1 = 0 length = 0 data[0] = 0 data[1] = 0"));
    EXPECT_TRUE(log.contains("req = a2 value = 0 index1 = 0 length = 1 data[0] = 7e data[1] = 0"));
    EXPECT_TRUE(log.contains("req = a3 value = 0 index1 = 0 length = 5 data[0] = 0 data[1] = 0"));
    EXPECT_TRUE(sentRequests().empty());
}

TEST_F(Requests, I2CRegisters) {
    EXPECT_EQ(ZORVEXI2CTwoWrite(handle(), 0x3012, 0xBEEF), 0u);
    EXPECT_EQ(sentRequests(), (std::vector<Out>{{0xBB, 0, 0x3012, {0xBE, 0xEF}}}));
    camera->setVendorAnswer(0xB7, 0, 0x3012, {0x12, 0x34});
    EXPECT_EQ(ZORVEXI2CTwoRead(handle(), 0x3012), 0x1234);

    record().isopen = 0;
    EXPECT_EQ(ZORVEXI2CTwoWrite(handle(), 0x3012, 1), ZORVEX_ERROR);
    EXPECT_EQ(ZORVEXI2CTwoRead(handle(), 0x3012), 0);
    EXPECT_EQ(sentRequests().size(), 1u);
    EXPECT_EQ(device->log().controls(0xB7).size(), 1u);
}

TEST_F(Requests, GpsPayloads) {
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<Out> sent;
    } rows[] = {
        {"VCOX frequency: 12 bits", [&] { EXPECT_EQ(SetZORVEXGPSVCOXFreq(handle(), 0xF123), 0); },
         {{0xDD, 0, 0, {0x01, 0x23}}}},
        {"led calibration mode", [&] { EXPECT_EQ(SetZORVEXGPSLedCalMode(handle(), 3), 0); }, {{0xD9, 3, 0, {0}}}},
        {"led calibration", [&] { EXPECT_EQ(SetZORVEXGPSLedCal(handle(), 0x01020304, 9), 0); },
         {{0xDA, 9, 0, {0, 0, 0, 0, 1, 2, 3, 4}}}},
        {"position A of a slave", [&] { SetZORVEXGPSPOSA(handle(), 1, 0x0A0B0C0D, 5); },
         {{0xD9, 1, 0, {0}}, {0xDA, 5, 0, {0, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D}}}},
        {"position A of a master", [&] { SetZORVEXGPSPOSA(handle(), 0, 7, 6); },
         {{0xD9, 2, 0, {0}}, {0xDA, 6, 0, {0, 0, 0, 0, 0, 0, 0, 7}}}},
        {"position A of neither", [&] { SetZORVEXGPSPOSA(handle(), 2, 7, 6); }, {}},
        {"position B of a slave", [&] { SetZORVEXGPSPOSB(handle(), 1, 8, 1); },
         {{0xD9, 2, 0, {0}}, {0xDA, 1, 0, {0, 0, 0, 0, 0, 0, 0, 8}}}},
        {"position B of a master", [&] { SetZORVEXGPSPOSB(handle(), 0, 8, 1); },
         {{0xD9, 1, 0, {0}}, {0xDA, 1, 0, {0, 0, 0, 0, 0, 0, 0, 8}}}},
        {"position B of neither", [&] { SetZORVEXGPSPOSB(handle(), 9, 8, 1); }, {}},
        {"master or slave", [&] { EXPECT_EQ(SetZORVEXGPSMasterSlave(handle(), 1), 0); }, {{0xD8, 1, 0, {0}}}},
        {"slave mode: t2..t4 keep their low 24 bits",
         [&] {
             EXPECT_EQ(SetZORVEXGPSSlaveModeParameter(handle(), 0x11223344, 0xAA556677, 0x00010203, 0xFF000001,
                                                      0x00ABCDEF),
                       0);
         },
         {{0xDC, 0, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01, 0x02, 0x03, 0x00, 0x00, 0x01}},
          {0xDB, 0, 0, {0, 0, 0, 100, 0x00, 0xAB, 0xCD, 0xEF}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = sentRequests().size();
        row.call();
        const std::vector<Out> all = sentRequests();
        EXPECT_EQ(std::vector<Out>(all.begin() + before, all.end()), row.sent);
    }
    // Each request is one vendor request export call with its log line.
    EXPECT_EQ(log.count("ZORVEX|ZORVEX|ZORVEXVendRequestWrite|"), 14u);
}

TEST_F(Requests, GpsResultsAreTheVendorRequests) {
    device->faults().failControl(0xDB);
    EXPECT_EQ(SetZORVEXGPSSlaveModeParameter(handle(), 1, 2, 3, 4, 5), 0xFFFF) << "the second request's result";
    device->faults().failControl(0xDC);
    EXPECT_EQ(SetZORVEXGPSSlaveModeParameter(handle(), 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(SetZORVEXGPSMasterSlave(nullptr, 1), 0);
    record().isopen = 0;
    EXPECT_EQ(SetZORVEXGPSLedCal(handle(), 1, 1), 0) << "closed: 0 in the 16-bit group";
    EXPECT_EQ(sentRequests().size(), 2u);
}

TEST_F(Requests, SynchronousReadIsForCyUsbCamerasOnly) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(ZORVEXReadUSB_SYNC(handle(), 0x82, sizeof buffer, buffer, 100), 0u);
    EXPECT_EQ(ZORVEXReadUSB_SYNC(nullptr, 0x82, sizeof buffer, buffer, 100), 0u);
    EXPECT_EQ(device->log().count(zrvtest::Kind::BulkIn), 0u);
}

// The bulk read on a camera of the CyUSB driver.
class CyUsbRead : public zrvtest::CyUsbFixture {
protected:
    void SetUp() override {
        zrvtest::CyUsbFixture::SetUp();
        open();
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        cydev[RECORD].handle = device.get();
        cydev[RECORD].qcam = &qcam;
        cydev[RECORD].status = CAMERA_ONLINE;
        cydev[RECORD].isopen = 1;
    }
    void TearDown() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        zrvtest::CyUsbFixture::TearDown();
    }
    zorvex_handle* handle() { return reinterpret_cast<zorvex_handle*>(device.get()); }
    RecordingCamera qcam;
};

TEST_F(CyUsbRead, AnswersTheBytesMoved) {
    // The answer waits on the endpoint already; the limit only has to outlast a
    // slow or loaded machine.
    constexpr uint32_t kTimeoutMs = 20000;
    camera->addInEndpoint(0x81).pushUnit({9, 8, 7});
    uint8_t buffer[8] = {};
    EXPECT_EQ(ZORVEXReadUSB_SYNC(handle(), 0x81, sizeof buffer, buffer, kTimeoutMs), 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{9, 8, 7, 0}));
    EXPECT_EQ(device->FindEndPoint(0x81)->timeout, kTimeoutMs);

    // An endpoint the camera does not have: 0, no I/O.
    EXPECT_EQ(ZORVEXReadUSB_SYNC(handle(), 0x85, sizeof buffer, buffer, kTimeoutMs), 0u);
    EXPECT_EQ(ZORVEXReadUSB_SYNC(handle(), 0x81, sizeof buffer, nullptr, kTimeoutMs), 0u);

    // A failed transfer resets the pipe.
    driver->faults().failBulk(0x81, 1, sim::CyUsbDriver::kUsbdStall);
    EXPECT_EQ(ZORVEXReadUSB_SYNC(handle(), 0x81, sizeof buffer, buffer, kTimeoutMs), 0u);
    EXPECT_EQ(count(zrvtest::Kind::ResetPipe, 0x81), 1u);
    ASSERT_TRUE(qcam.usbmutex.try_lock()) << "the camera's lock is released";
    qcam.usbmutex.unlock();
}

}  // namespace
