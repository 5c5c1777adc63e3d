// What the two mirrored-sensor cameras send, read from the simulated
// camera's request log: the initialisation bursts in order, sensor writes
// followed by their FPGA mirror pairs, the frame window of a region, and
// the setters whose registers differ between the two.
#include <algorithm>
#include <utility>
#include <vector>

#include "sdk/ZRVBASE.h"
#include "tests/k67k29/MirroredSensorTest.h"
#include "tests/support/CameraApiFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<std::pair<uint16_t, uint16_t>>;  // (register, value)

using namespace mirroredtest;

class Registers : public test::CameraApiFixture {
protected:
    std::vector<Bytes> bursts() const {
        std::vector<Bytes> out;
        for (const sim::LogEntry& e : controls(SENSOR_BURST)) out.push_back(e.data);
        return out;
    }
    // Sensor writes (bank 2) and FPGA writes, in the order sent.
    Writes writes(uint8_t request) const {
        Writes out;
        for (const sim::LogEntry& e : controls(request)) {
            if (request == SENSOR_WRITE) {
                EXPECT_EQ(e.value, 2u);
                out.push_back({e.index, e.data.empty() ? 0 : e.data[0]});
            } else {
                out.push_back({e.index, e.value});
            }
        }
        return out;
    }
    Writes fpgaWrites(uint16_t from, uint16_t to) const {
        Writes out;
        for (const auto& w : writes(FPGA_WRITE))
            if (w.first >= from && w.first <= to) out.push_back(w);
        return out;
    }
public:
    zorvex_handle* handle() const { return h; }
    sim::Usb3Camera* camera() const { return simcam; }

protected:
    void openWithoutInit(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(type));
        device->log().clear();
    }
};

using K67LargeSensorRegisters = Registers;
using K29LargeSensorRegisters = Registers;

TEST_F(K67LargeSensorRegisters, InitialisationBurstsInOrderThenStandingRegisters) {
    ASSERT_NO_FATAL_FAILURE(openWithoutInit(4048));
    ASSERT_EQ(InitZORVEX(h), 0u);
    const std::vector<Bytes> want = {
        {0x02, 0x00, 0x04, 0x24, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
        {0x02, 0x06, 0x00, 0x00},
        {0x02, 0x10, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x90, 0x01, 0x87, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00},
        {0x02, 0x25, 0x91, 0x06, 0x18, 0x00, 0xe8, 0x04, 0xd8},
        {0x02, 0x3d, 0x20, 0x13}, {0x02, 0x41, 0x1e}, {0x02, 0x43, 0x08, 0x02}, {0x02, 0x47, 0x32, 0xa8, 0x01},
        {0x02, 0x4c, 0x32, 0x01}, {0x02, 0x4f, 0x81, 0x13}, {0x02, 0x53, 0x3f, 0x0f}, {0x02, 0x56, 0x2c, 0x0a, 0x60},
        {0x02, 0x5a, 0x40, 0x14}, {0x02, 0x61, 0x5f, 0x22, 0x20},
        {0x02, 0x73, 0x54, 0x27, 0x4c, 0x30, 0x22, 0x5f, 0x1c, 0x78},
        {0x02, 0x82, 0x03}, {0x02, 0x8a, 0x22}, {0x02, 0x8d, 0x30, 0x00}, {0x02, 0xdf, 0x60, 0xfb},
        {0x02, 0xcb, 0xb8}, {0x02, 0xce, 0x56}, {0x02, 0x08, 0x00, 0x00}, {0x02, 0x04, 0x02, 0x00},
        {0x02, 0xba, 0x04, 0x07},
    };
    EXPECT_EQ(bursts(), want);
    // The command block before everything, then sensor 25 and 1 after the bursts.
    const std::vector<sim::LogEntry> all = device->log().entries();
    ASSERT_FALSE(all.empty());
    const Writes sensor = writes(SENSOR_WRITE);
    const auto after = std::find(sensor.begin(), sensor.end(), std::make_pair<uint16_t, uint16_t>(25, 0x30));
    ASSERT_NE(after, sensor.end());
    ASSERT_NE(after + 1, sensor.end());
    EXPECT_EQ(*(after + 1), (std::pair<uint16_t, uint16_t>(1, 1)));
    // The camera decoded the bursts into its sensor registers.
    EXPECT_EQ(simcam->registers().sensorByte(2, 0xba), 0x04);
    EXPECT_EQ(simcam->registers().sensorByte(2, 0xbb), 0x07);
}

TEST_F(K29LargeSensorRegisters, InitialisationResetsTheDeviceThenSendsItsBursts) {
    ASSERT_NO_FATAL_FAILURE(openWithoutInit(4051));
    ASSERT_EQ(InitZORVEX(h), 0u);
    EXPECT_EQ(device->log().count(sim::LogEntry::Kind::PortReset), 1u);
    const std::vector<Bytes> want = {
        {0x02, 0x00, 0x04}, {0x02, 0x0c, 0x00, 0x22},
        {0x02, 0x13, 0x50, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x02, 0x21, 0x00, 0x00}, {0x02, 0x2a, 0x05, 0x03},
        {0x02, 0x2c, 0x30, 0x2b, 0xb2, 0x02, 0xb3, 0x02, 0xb4, 0x02},
        {0x02, 0x01, 0x02}, {0x02, 0x06, 0x01, 0x00}, {0x02, 0x0e, 0x0c, 0xa0, 0x00, 0x00, 0x0a},
        {0x02, 0x1f, 0x58, 0x02}, {0x02, 0x23, 0x07, 0x10, 0x40, 0x00, 0x06, 0x03, 0x54},
        {0x02, 0x3e, 0x33}, {0x02, 0x44, 0x6e, 0x32, 0x3e}, {0x02, 0x4f, 0x28}, {0x02, 0x51, 0x32, 0x00, 0x05, 0x30},
        {0x02, 0x57, 0x02, 0x00}, {0x02, 0x5a, 0x00, 0x00, 0x00}, {0x02, 0x67, 0x00, 0x00}, {0x02, 0x6a, 0x00},
        {0x02, 0x6f, 0x48, 0x2a, 0x99, 0xa8}, {0x02, 0x76, 0x54}, {0x02, 0x7b, 0x30}, {0x02, 0x8f, 0x05},
        {0x02, 0x98, 0x7e}, {0x02, 0xa5, 0xe1, 0x65, 0xa0, 0x81}, {0x02, 0xab, 0x40, 0x9c},
        {0x02, 0xae, 0x16, 0x42, 0x40, 0x9c}, {0x02, 0xb8, 0x70, 0x70}, {0x02, 0xc0, 0x41}, {0x02, 0xc3, 0x55},
        {0x02, 0xe4, 0x02}, {0x02, 0xf8, 0x80}, {0x02, 0xf8, 0x00},
    };
    EXPECT_EQ(bursts(), want);
}

// Each sensor quantity goes to the sensor, low byte first, then to its
// FPGA mirror pairs (register number, value).
// A gain beyond the range's 4095 is refused and sends nothing.
TEST_F(K67LargeSensorRegisters, GainIsMirrored) {
    ASSERT_NO_FATAL_FAILURE(open(4048));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 4095), 0u);
    EXPECT_EQ(writes(SENSOR_WRITE), (Writes{{8, 0xFF}, {9, 0x0F}}));
    EXPECT_EQ(fpgaWrites(160, 199), (Writes{{162, 8}, {163, 0xFF}, {164, 9}, {165, 0x0F}}));
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 5000), ZORVEX_ERROR);
    EXPECT_TRUE(writes(SENSOR_WRITE).empty());
    // The FPGA applies the white balance: nothing goes to the sensor.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBGREEN, 40), 0u);
    EXPECT_TRUE(writes(SENSOR_WRITE).empty());
    EXPECT_EQ(fpgaWrites(18, 21), (Writes{{18, 40}, {21, 40}}));
}

TEST_F(K29LargeSensorRegisters, SingleFrameGainGoesToTheColourRegisters) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 15), 0u);
    EXPECT_EQ(writes(SENSOR_WRITE), (Writes{{45, 255}, {47, 15}, {51, 15}, {49, 15}}));
    EXPECT_EQ(fpgaWrites(170, 183), (Writes{{170, 45}, {171, 255}, {174, 47}, {175, 15}, {178, 51}, {179, 15},
                                            {182, 49}, {183, 15}}));
    EXPECT_EQ(fpgaWrites(18, 18), (Writes{{18, 1}}));
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 500), ZORVEX_ERROR) << "beyond the range's 100";
    EXPECT_TRUE(writes(SENSOR_WRITE).empty());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 100), 0u);
    EXPECT_EQ(writes(SENSOR_WRITE), (Writes{{31, 100}, {32, 0}}));
    EXPECT_EQ(fpgaWrites(166, 169), (Writes{{166, 31}, {167, 100}, {168, 32}, {169, 0}}));
}

TEST_F(K29LargeSensorRegisters, DDRSwitchChoosesTheClockOfLive16BitFrames) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    EXPECT_EQ(simcam->registers().fpga[11], 3);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 0), 0u);
    EXPECT_EQ(fpgaWrites(11, 11), (Writes{{11, 2}}));
    EXPECT_TRUE(fpgaWrites(30, 30).empty());  // the DDR itself stays on
}

// The full single-frame window: rows, row length in 16-byte units, and the
// frame length less the class's margin.
TEST_F(K67LargeSensorRegisters, FullSingleFrameWindow) {
    ASSERT_NO_FATAL_FAILURE(open(4048));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 6088, 4052), 0u);
    EXPECT_EQ(fpgaWrites(45, 48), (Writes{{45, 0x10}, {46, 0x64}, {47, 0x02}, {48, 0xF9}}));
    const uint32_t vmaxRef = 2 * 4196 + 32;
    EXPECT_EQ(fpgaWrites(50, 51), (Writes{{50, (vmaxRef - 16) >> 8}, {51, (vmaxRef - 16) & 0xFF}}));
    // CONTROL_DDR reads the DDR fill level: 0 for single frames, without
    // asking the camera.
    device->log().clear();
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), 0);
    EXPECT_TRUE(controls(0xBC).empty());
}

TEST_F(K29LargeSensorRegisters, FullSingleFrameWindow) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 5040, 3346), 0u);
    const Writes window = fpgaWrites(45, 48);
    ASSERT_GE(window.size(), 4u);
    EXPECT_EQ(Writes(window.begin(), window.begin() + 4), (Writes{{45, 3396 >> 8}, {46, 3396 & 0xFF}, {47, 632 >> 8},
                                                                  {48, 632 & 0xFF}}));
    EXPECT_EQ(fpgaWrites(50, 51), (Writes{{50, 3484 >> 8}, {51, 3484 & 0xFF}}));
    const sim::Usb3Registers regs = simcam->registers();
    EXPECT_EQ(regs.fpga[22] << 24 | regs.fpga[23] << 16 | regs.fpga[24] << 8 | regs.fpga[25], 3496);
}

// The rows of the single-frame window for regions of `rows` unbinned rows
// (a region of rows / bin binned rows): the region's rows and the class's
// margin, never fewer than 300 (K29 keeps 200 and more).
struct WindowRow {
    uint32_t bin, rows, windowRows;
};

void expectWindowRows(Registers& t, const std::vector<WindowRow>& rows) {
    for (const WindowRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "bin " << r.bin << ", " << r.rows << " rows");
        ASSERT_EQ(SetZORVEXBinMode(t.handle(), r.bin, r.bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(t.handle(), 0, 0, 64 / r.bin, r.rows / r.bin), 0u);
        const sim::Usb3Registers regs = t.camera()->registers();
        EXPECT_EQ(uint32_t(regs.fpga[45] << 8 | regs.fpga[46]), r.windowRows);
    }
}

TEST_F(K67LargeSensorRegisters, SingleFrameWindowRows) {
    ASSERT_NO_FATAL_FAILURE(open(4048));
    expectWindowRows(*this, {{2, 200, 344}, {1, 50, 300}, {1, 4052, 4196}});
}

TEST_F(K29LargeSensorRegisters, SingleFrameWindowRows) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    expectWindowRows(*this, {{1, 100, 300}, {1, 160, 210}, {2, 160, 210}, {1, 3346, 3396}});
}

// A warm-up frame that never reaches the DDR ends the begin at the
// deadline instead of waiting for ever.
TEST_F(K67LargeSensorRegisters, WarmUpWaitHasADeadline) {
    ASSERT_NO_FATAL_FAILURE(open(4048));
    platform::clock::setScale(200);
    record().qcam.load()->singleframetimeout = 2000;
    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0;
    simcam->setDdrFaults(faults);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 40), 0u);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    EXPECT_TRUE(log.contains("warm-up frame not in the DDR by the deadline"));
}

}  // namespace
