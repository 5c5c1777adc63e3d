// The frame-window registers, the exposure arithmetic and the mirrored sensor
// writes the large-sensor bases share, with the three mirror layouts of
// those classes as data.
#include <cmath>
#include <functional>

#include "DdrFixture.h"

namespace {

using namespace ddrtest;

using Camera = WindowCamera<ZRVG3COOLBASE>;
using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

class LargeSensor : public DdrTest {
protected:
    Camera* open() { return plug(std::make_unique<Camera>(256, 256)); }
};

TEST_F(LargeSensor, WindowRegistersHighByteFirst) {
    Camera* cam = open();
    void* h = handle();
    const uint32_t above16Bits = 70000;  // 0x11170: the parameters are 16 bits wide
    struct Row {
        const char* name;
        std::function<uint32_t()> call;
        Writes want;
    };
    const Row rows[] = {
        {"frame size", [&] { return cam->SetFPGAFrameSize(h, 761, 4052); }, {{45, 0x0F}, {46, 0xD4}, {47, 0x02}, {48, 0xF9}}},
        {"sleep frames", [&] { return cam->SetFPGASleepFrames(h, 300); }, {{56, 0x01}, {57, 0x2C}}},
        {"50/51", [&] { return cam->SetFPGARegs50And51(h, static_cast<uint16_t>(above16Bits)); }, {{50, 0x11}, {51, 0x70}}},
        {"52/53", [&] { return cam->SetFPGARegs52And53(h, 58); }, {{52, 0}, {53, 58}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        driver->log().clear();
        EXPECT_EQ(row.call(), 0u);
        EXPECT_EQ(fpgaWrites(), row.want);
    }
}

struct Timing {
    const char* name;
    uint32_t vmax, hmax;
    double pllratio;
    int32_t lowerBound;
};

// The three classes' constants; the K29 bound is 2 live and 1 single.
const Timing CLASSES[] = {
    {"K67", 8016, 1280, 1 / 33.3, 5},
    {"K29 live", 3456, 1518, 0.02, 2},
    {"K29 single", 3456, 1518, 0.02, 1},
    {"K76", 4084, 2250, 1 / 37.5, 1},
};

TEST(LargeSensorExposure, EdgesInEveryClass) {
    for (const Timing& c : CLASSES) {
        SCOPED_TRACE(c.name);
        const double line = c.hmax * c.pllratio;
        LargeSensorExposure e = ComputeLargeSensorExposure(0, c.vmax, c.hmax, c.pllratio, c.lowerBound);
        EXPECT_EQ(e.shr, static_cast<int32_t>(c.vmax));
        EXPECT_FALSE(e.isLong);
        e = ComputeLargeSensorExposure(line / 2, c.vmax, c.hmax, c.pllratio, c.lowerBound);
        EXPECT_EQ(e.shr, static_cast<int32_t>(c.vmax) - 1);
        EXPECT_FALSE(e.isLong);
        e = ComputeLargeSensorExposure(c.vmax * line, c.vmax, c.hmax, c.pllratio, c.lowerBound);
        EXPECT_EQ(e.shr, 0);
        EXPECT_TRUE(e.isLong);
    }
}

// Lines of 60 us and frames of 303,000 us; the frame period's product is
// taken in 32 bits.
TEST(LargeSensorExposure, ShutterLineAndSleepFrames) {
    struct Row {
        double t;
        uint32_t vmax, hmax;
        double pllratio;
        int32_t shr;
        uint32_t sleepframes;
        bool isLong;
    };
    const Row rows[] = {
        {20000, 5050, 2250, 1 / 37.5, 4716, 0, false},
        {60, 5050, 2250, 1 / 37.5, 5049, 0, false},
        {303000, 5050, 2250, 1 / 37.5, 0, 1, true},
        {10e6, 5050, 2250, 1 / 37.5, -161616, 33, true},
        {1e9, 70000, 70000, 1.0, 55714, 1, false},  // 70000^2 wraps to 605,032,704
        {20000, 0, 2250, 1 / 37.5, -333, 0, true},   // no frame: no whole periods
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        const LargeSensorExposure e = ComputeLargeSensorExposure(r.t, r.vmax, r.hmax, r.pllratio, 1);
        EXPECT_EQ(e.shr, r.shr);
        EXPECT_EQ(e.sleepframes, r.sleepframes);
        EXPECT_EQ(e.isLong, r.isLong);
    }
}

struct Slot {
    const char* quantity;
    SensorMirrorSlot slot;
};
struct Layout {
    const char* name;
    std::vector<Slot> slots;
};

const Layout LAYOUTS[] = {
    {"K67",
     {{"gain", {8, 2, 162}},
      {"offset", {27, 2, 166}},
      {"shutter", {4, 2, 186}},
      {"crop start row", {16, 2, 190}},
      {"crop rows", {18, 2, 194}}}},
    {"K29",
     {{"offset", {31, 2, 166}},
      {"red", {45, 1, 170}},
      {"green", {47, 1, 174}},
      {"green 2", {51, 1, 178}},
      {"blue", {49, 1, 182}},
      {"shutter", {6, 2, 186}},
      {"crop start row", {8, 2, 190}},
      {"crop rows", {10, 2, 194}}}},
    {"K76",
     {{"offset", {22, 2, 166}},
      {"red gain", {34, 2, 170}},
      {"green gain", {36, 2, 174}},
      {"green gain 2", {40, 2, 178}},
      {"blue gain", {38, 2, 182}},
      {"shutter", {6, 2, 186}},
      {"crop start row", {8, 2, 190}},
      {"crop rows", {10, 2, 194}}}},
};

// The sensor first, low byte then high byte, then the mirror pairs in the
// same order, each pair register number first.
TEST_F(LargeSensor, SensorWriteThenItsMirrorPairs) {
    Camera* cam = open();
    struct Request {
        uint8_t request;
        uint16_t value, index;
        uint8_t data;
        bool operator==(const Request& o) const {
            return request == o.request && value == o.value && index == o.index && data == o.data;
        }
    };
    for (const Layout& layout : LAYOUTS) {
        for (const Slot& s : layout.slots) {
            SCOPED_TRACE(std::string(layout.name) + " " + s.quantity);
            const SensorMirrorSlot& slot = s.slot;
            const uint32_t value = slot.bytes == 2 ? 0x1234 : 0x5A;
            driver->log().clear();
            EXPECT_EQ(cam->WriteSensorMirrored(handle(), slot, value), 0u);
            const uint16_t n = slot.sensorReg, m = slot.mirrorReg;
            const std::vector<Request> want =
                slot.bytes == 2 ? std::vector<Request>{{0xB8, 2, n, 0x34},
                                                       {0xB8, 2, uint16_t(n + 1), 0x12},
                                                       {0xB9, n, m, 0},
                                                       {0xB9, 0x34, uint16_t(m + 1), 0},
                                                       {0xB9, uint16_t(n + 1), uint16_t(m + 2), 0},
                                                       {0xB9, 0x12, uint16_t(m + 3), 0}}
                                : std::vector<Request>{{0xB8, 2, n, 0x5A}, {0xB9, n, m, 0}, {0xB9, 0x5A, uint16_t(m + 1), 0}};
            std::vector<Request> got;
            for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::Control)) {
                got.push_back({e.request, e.value, e.index, e.data.empty() ? uint8_t(0) : e.data[0]});
            }
            EXPECT_TRUE(got == want);
            const sim::Usb3Registers regs = simcam->registers();
            EXPECT_EQ(regs.sensorValue(2, n, slot.bytes), value);
            EXPECT_EQ(regs.fpga[m], n & 0xFF);
            EXPECT_EQ(regs.fpga[m + 1], value & 0xFF);
        }
    }
}

}  // namespace
