// The register slots of the large cooled cameras as the camera sees them
// (request log): the FPGA 50..57 burst set, the raw FPGA write, GPS on and
// off, and the humidity and pressure readings with and without sensors. The
// camera is opened, not initialised.
#include <functional>

#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

// A register write: request, wValue, wIndex.
struct Req {
    uint8_t request;
    uint16_t value, index;
    bool operator==(const Req& o) const { return request == o.request && value == o.value && index == o.index; }
};

void PrintTo(const Req& r, std::ostream* os) { *os << std::hex << int(r.request) << ":" << r.value << "@" << r.index; }

struct SlotRow {
    const char* name;
    std::function<uint32_t(zorvex_handle*)> call;
    uint32_t result;
    std::vector<Req> sent;
};

class CooledRegisterSlots : public test::CameraApiFixture {
protected:
    std::vector<Req> writes() const {
        std::vector<Req> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request == 0xB9 || e.request == 0xBD || e.request == 0xB8) out.push_back({e.request, e.value, e.index});
        }
        return out;
    }
};

TEST_F(CooledRegisterSlots, BurstAndRawWrites) {
    const SlotRow rows[] = {
        {"start 0x1234 in wValue", [](zorvex_handle* h) { return SetZORVEXBurstModeStartEnd(h, 0x1234, 0x5678); }, 0,
         {{0xB9, 0x1234, 50}, {0xB9, 0x56, 51}, {0xB9, 0x78, 52}}},
        {"count function 1", [](zorvex_handle* h) { return EnableZORVEXBurstCountFun(h, 1); }, 0, {{0xB9, 1, 56}}},
        {"count function 2 is off", [](zorvex_handle* h) { return EnableZORVEXBurstCountFun(h, 2); }, 0,
         {{0xB9, 0, 56}}},
        {"burst mode", [](zorvex_handle* h) { return EnableZORVEXBurstMode(h, 1); }, 0, {{0xB9, 1, 57}}},
        {"frame counter: nothing", [](zorvex_handle* h) { return ResetZORVEXFrameCounter(h); }, ZORVEX_ERROR, {}},
        {"idle", [](zorvex_handle* h) { return SetZORVEXBurstIDLE(h); }, 0, {{0xB9, 0, 35}}},
        {"release", [](zorvex_handle* h) { return ReleaseZORVEXBurstIDLE(h); }, 0, {{0xB9, 1, 35}}},
        {"patch number", [](zorvex_handle* h) { return SetZORVEXBurstModePatchNumber(h, 0x01020304); }, 0,
         {{0xB9, 1, 41}, {0xB9, 2, 42}, {0xB9, 3, 43}, {0xB9, 4, 44}}},
        {"anti-RBI", [](zorvex_handle* h) { return SetZORVEXEnableLiveModeAntiRBI(h, 0xABCD); }, 0,
         {{0xB9, 0xAB, 45}, {0xB9, 0xCD, 46}}},
        {"raw FPGA write", [](zorvex_handle* h) { return SetZORVEXWriteFPGA(h, 0, 0x20, 0xAB); }, 0,
         {{0xB9, 0xAB, 0x20}}},
        {"raw write to another FPGA: refused", [](zorvex_handle* h) { return SetZORVEXWriteFPGA(h, 1, 0x20, 1); },
         ZORVEX_ERROR, {}},
        {"GPS on", [](zorvex_handle* h) { return SetZORVEXParam(h, CAM_GPSON, 1); }, 0,
         {{0xB9, 1, 142}, {0xB9, 1, 39}, {0xB9, 1, 56}, {0xB9, 1, 35}}},
        {"GPS off keeps 39", [](zorvex_handle* h) { return SetZORVEXParam(h, CAM_GPSON, 0); }, 0,
         {{0xB9, 0, 142}, {0xB9, 1, 39}, {0xB9, 0, 56}, {0xB9, 0, 35}}},
    };
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(4063));
    for (const SlotRow& row : rows) {
        SCOPED_TRACE(row.name);
        device->log().clear();
        EXPECT_EQ(row.call(h), row.result);
        EXPECT_EQ(writes(), row.sent);
    }
}

// Humidity in hundredths and pressure in tenths of the info items, when the
// initialisation found the sensors; the 14304 x 10748 family has no
// pressure reading.
TEST_F(CooledRegisterSlots, HumidityAndPressureLargeSensor) {
    struct Row {
        const char* name;
        uint32_t type;
        uint32_t pressureResult;
        double pressure;
    };
    const Row rows[] = {{"K42M", 4063, 0, 1013.2}, {"TALO mono", 4066, ZORVEX_ERROR, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row.type));
        double v = -1;
        // Before the initialisation no sensor is known.
        EXPECT_EQ(GetZORVEXHumidity(h, &v), ZORVEX_ERROR);
        EXPECT_EQ(v, 0);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        EXPECT_EQ(GetZORVEXHumidity(h, &v), 0u);
        EXPECT_DOUBLE_EQ(v, 45.67);
        v = -1;
        EXPECT_EQ(GetZORVEXPressure(h, &v), row.pressureResult);
        EXPECT_DOUBLE_EQ(v, row.pressure);
        EXPECT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        sim::SimBus::instance().unplugAll();
    }
}

}  // namespace
