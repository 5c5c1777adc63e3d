// What the cooled models add, through the exports: the GPS time-stamp header
// over the first bytes of each frame, the camera-side cooler regulating
// toward a set point (clock sped up), the filter wheel on the camera's port;
// and the guide port's pulse timing on every model.
#include <cmath>
#include <cstring>

#include "cameras/usb3/GPSFrameHeader.h"
#include "sim/camera/GpsHeader.h"
#include "tests/k28api/K28ApiFixture.h"

namespace {

using namespace k28api;

constexpr size_t GPS_AREA_ROWS = 11;  // the header overlays chipoutputsizex x 11 raw bytes

class K28Cooled : public K28EachModel {};

// The header as the camera wrote it (before the byte order was fixed) is
// laid over the start of the picture; the rest is the sensor's.
TEST_P(K28Cooled, GpsHeaderOnLiveAndSingleFrames) {
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CAM_GPSON), 1.0);

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {40, 40, 96, 64}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const uint32_t windowWidth = 96 + 16;
    const size_t liveArea = size_t(windowWidth) * GPS_AREA_ROWS;
    GPSFrameHeader header;
    ASSERT_TRUE(DecodeGPSFrameHeader(p.data.data(), liveArea, &header));
    EXPECT_EQ(header.width, windowWidth);
    EXPECT_EQ(header.height, 64u + 11);
    EXPECT_EQ(header.latitude, sim::GpsHeader::kLatitude);
    EXPECT_EQ(header.longitude, sim::GpsHeader::kLongitude);
    EXPECT_EQ(header.start.flag, 1);
    EXPECT_LT(header.start.seconds * 1e6 + header.start.microseconds,
              header.end.seconds * 1e6 + header.end.microseconds);
    ASSERT_NE(header.rawBlock, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.rawBlock), header.rawBlockLength),
              sim::GpsHeader::kText);
    const int64_t n = expectSensor(p, 1, 40, 40, test::leadingBytes(p, liveArea));
    EXPECT_EQ(n, int64_t(header.seqNumber)) << "the sequence number names the frame";
    EXPECT_EQ(StopZORVEXLive(h), 0u);

    // A single frame reads the whole chip: a wider header area.
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 50, 400, 80}));
    ExpZORVEXSingleFrame(h);
    ASSERT_EQ(readSingle(&p), 0u);
    const size_t singleArea = size_t(1936) * GPS_AREA_ROWS;
    ASSERT_TRUE(DecodeGPSFrameHeader(p.data.data(), singleArea, &header));
    EXPECT_EQ(header.width, 1936u);
    EXPECT_EQ(header.height, 1211u);
    EXPECT_EQ(expectSensor(p, 1, 100, 50, test::leadingBytes(p, singleArea)), int64_t(header.seqNumber));
}

// The camera regulates by itself once it has a target; a fixed power of 0
// lets it drift back toward ambient.
TEST_P(K28Cooled, CoolerRegulatesTowardTheSetPoint) {
    const double ambient = GetZORVEXParam(h, CONTROL_COOLTEMP);
    EXPECT_NEAR(ambient, 20.0, 0.5);
    platform::clock::setScale(1000);
    ASSERT_EQ(ControlZORVEXTemp(h, -10.0), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -10.0);
    Sleep(60000);
    EXPECT_LT(GetZORVEXParam(h, CONTROL_COOLTEMP), ambient - 5) << "cooling down";
    Sleep(240000);
    EXPECT_NEAR(GetZORVEXParam(h, CONTROL_COOLTEMP), -10.0, 0.3);
    EXPECT_NEAR(GetZORVEXParam(h, CAM_SENSORTEMP), -10.0, 0.3);
    const double power = GetZORVEXParam(h, CONTROL_COOLPWM);
    EXPECT_GT(power, 100.0);
    EXPECT_LT(power, 255.0);

    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    Sleep(300000);
    EXPECT_GT(GetZORVEXParam(h, CONTROL_COOLTEMP), 15.0);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), 0.0);
}

// A cooler target or control value that is not finite is refused before
// any request, and the set point stays (a NaN target drove the cooler at
// full power).
TEST_P(K28Cooled, NonFiniteValuesReachNoCamera) {
    ASSERT_EQ(ControlZORVEXTemp(h, -10.0), 0u);
    device->log().clear();
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        EXPECT_EQ(ControlZORVEXTemp(h, bad), ZORVEX_ERROR) << bad;
        for (uint32_t control : {CONTROL_COOLER, CONTROL_COOLPWMSET, CONTROL_EXPOSETIME, CONTROL_GAIN, CONTROL_OFFSET,
                                 CONTROL_BITSMODE}) {
            EXPECT_EQ(SetZORVEXParam(h, control, bad), ZORVEX_ERROR) << "control " << control << ", " << bad;
        }
    }
    size_t sent = 0;
    for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
        if ((e.requestType & 0x80) == 0) ++sent;
    }
    EXPECT_EQ(sent, 0u) << "no request reached the camera";
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -10.0);
}

// The wheel is found on the camera's port, moves when told (by the order
// export or the control) and reports its position once it stands.
TEST_P(K28Cooled, FilterWheelMoveAndStatus) {
    platform::clock::setScale(20);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM), 7.0);
    struct Move {
        const char* how;
        char slot;
    };
    for (const Move& m : {Move{"order", '6'}, Move{"control", '2'}}) {
        SCOPED_TRACE(m.how);
        if (std::strcmp(m.how, "order") == 0) {
            char order[] = {m.slot, 0};
            ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
        } else {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, m.slot), 0u);
        }
        EXPECT_EQ(controls(0xC1).back().data, Bytes{uint8_t(m.slot)});
        ASSERT_TRUE(test::waitFor([&] { return !simcam->wheelMoving(); }, PATIENCE_MS));
        char status = 0;
        ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
        EXPECT_EQ(status, m.slot);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWORDER), double(m.slot));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, K28Cooled, testing::Values(4004u, 4005u), typeName);

// Each direction closes its relay, holds it for the pulse, then opens it
// (bit 0 set); the request log's times show the pulse length.
TEST_P(K28EachModel, GuidePulsesOnTheCameraPort) {
    struct Row {
        uint32_t direction;
        uint16_t relay;
        uint8_t on;
        uint16_t ms;
    };
    const Row rows[] = {{0, 0x20, 0x80, 120}, {1, 0x40, 0x10, 40}, {2, 0x10, 0x20, 250}, {3, 0x80, 0x40, 60}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.direction);
        device->log().clear();
        EXPECT_EQ(ControlZORVEXGuide(h, r.direction, r.ms), 0u);
        const std::vector<sim::LogEntry> sent = controls(0xC0);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].index, r.relay);
        EXPECT_EQ(sent[1].index, r.relay);
        EXPECT_EQ(sent[0].data, Bytes{r.on});
        EXPECT_EQ(sent[1].data, Bytes{uint8_t(r.on | 1)});
        EXPECT_GE(sent[1].timeMs - sent[0].timeMs, r.ms);
    }
    device->log().clear();
    EXPECT_EQ(ControlZORVEXGuide(h, 4, 100), NOT_AVAILABLE) << "no fifth relay";
    EXPECT_TRUE(controls(0xC0).empty());
}

}  // namespace
