// The firmware command blocks the large cooled cameras send, byte for byte
// as the camera's firmware receives them (request 0xD1, 16 bytes, the gain
// block 32, values big-endian, unused bytes 0), and what the DDR reader does with the
// simulator's fault switches: a marker inside the first block, a level that
// climbs over several readings.
#include <algorithm>
#include <functional>
#include <initializer_list>

#include "LargeCooledFixture.h"
#include "sim/cooled/CooledLevelRamp.h"

namespace {

using namespace largecooled;

using Block = std::vector<uint8_t>;

constexpr uint8_t COMMAND = 0xD1;
constexpr size_t BLOCK_BYTES = 16;

Block block(std::initializer_list<uint8_t> head) {
    Block b(head);
    b.resize(BLOCK_BYTES, 0);
    return b;
}

struct BlockRow {
    const char* name;
    std::function<uint32_t(zorvex_handle*)> call;
    std::vector<Block> sent;
};

class CooledCommandBlocksLargeSensor : public LargeCooled {
protected:
    std::vector<Block> blocks() const {
        std::vector<Block> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request == COMMAND) out.push_back(e.data);
        }
        return out;
    }
};

TEST_F(CooledCommandBlocksLargeSensor, EachSetterSendsItsBlock) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    const BlockRow rows[] = {
        {"exposure 0x01020304 us", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_EXPOSETIME, 0x01020304); },
         {block({0xA3, 0x01, 0x02, 0x03, 0x04})}},
        {"USB traffic 5", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_USBTRAFFIC, 5); },
         {block({0xA5, 0x05})}},
        {"offset 31 in sixteenths", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_OFFSET, 31); },
         {block({0xA8, 0x01, 0xF0})}},
        {"8 bits", [](zorvex_handle* h) { return SetZORVEXBitsMode(h, 8); }, {block({0xA7, 0x00})}},
        {"16 bits", [](zorvex_handle* h) { return SetZORVEXBitsMode(h, 16); }, {block({0xA7, 0x01})}},
        // 34 + 400 rows; the first row 10 + 25 with bit 0 set.
        {"window from row 10", [](zorvex_handle* h) { return SetZORVEXResolution(h, 0, 10, 64, 400); },
         {block({0xA2, 0, 0, 0, 0, 0, 0x01, 0xB2, 0x00, 0x23})}},
        // The 300-row floor; row 11 is camera row 36, even: the window
        // starts at 35 and that row is cut.
        {"short window from row 11", [](zorvex_handle* h) { return SetZORVEXResolution(h, 0, 11, 64, 2); },
         {block({0xA2, 0, 0, 0, 0, 0, 0x01, 0x2C, 0x00, 0x23})}},
    };
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.name);
        device->log().clear();
        EXPECT_EQ(row.call(h), 0u);
        EXPECT_EQ(blocks(), row.sent);
    }
}

// The init programs the mode first (A0 p = 1 for single frames, the read-mode
// byte 3 in read mode 3), presets a 5 s exposure and ends with DDR buffering on.
TEST_F(CooledCommandBlocksLargeSensor, InitSendsTheModeFirstAndTheDDRLast) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    for (const uint32_t mode : {0u, 3u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(SetZORVEXReadMode(h, mode), 0u);
        device->log().clear();
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        const std::vector<Block> sent = blocks();
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent.front(), block({0xA0, 0x01, 0, 0, 0, 0, static_cast<uint8_t>(mode)}));
        EXPECT_NE(std::find(sent.begin(), sent.end(), block({0xA3, 0x00, 0x4C, 0x4B, 0x40})), sent.end());
        EXPECT_EQ(sent.back(), block({0xA9, 0xFF, 0, 0, 0, 0}));
    }
}

// A record whose marker ends inside the first 80 KiB block: the reader finds
// the head by its search and the frame still comes out right.
TEST_F(CooledCommandBlocksLargeSensor, MarkerInsideTheFirstBlock) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    const Region r{64, 30, 48, 20};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    sim::Usb3Camera::DdrFaults faults;
    faults.markerBefore = 1000;
    simcam->setDdrFaults(faults);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, r.x, firstRow(K42M, r.y) + K42M.top), 0);
    EXPECT_TRUE(log.contains("Image Head Detecto: Find image head position"));
}

// A level that climbs over six readings: the reader waits until two
// successive readings agree before it reads, so it reads the whole record.
TEST_F(CooledCommandBlocksLargeSensor, LevelRampEndsOnTwoEqualReadings) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    const Region r{200, 100, 64, 600};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    std::shared_ptr<sim::CooledLevelRamp> ramp = sim::cooledLevelRamp(*simcam);
    ASSERT_NE(ramp, nullptr);
    ramp->set(6);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    platform::clock::setScale(10);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    platform::clock::setScale(1);
    EXPECT_GE(expectSensor(p, 1, r.x, firstRow(K42M, r.y) + K42M.top), 0);
    // The readings up to the first bulk read: the ramp's, ending on two equal ones.
    std::vector<Block> levels;
    for (const sim::LogEntry& e : device->log().entries()) {
        if (e.kind == sim::LogEntry::Kind::BulkIn) break;
        if (e.kind == sim::LogEntry::Kind::Control && e.request == 0xBC && e.index == 4) levels.push_back(e.data);
    }
    std::vector<Block> rising;
    for (const Block& b : levels) {
        if (b != Block(b.size(), 0) && (rising.empty() || rising.back() != b)) rising.push_back(b);
    }
    EXPECT_GE(rising.size(), 3u);
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels[levels.size() - 1], levels[levels.size() - 2]);
}

// A gain block (32 bytes: A4, then A, R, 0, G, 0, B, P, Q big-endian).
Block gainBlock(std::initializer_list<uint16_t> values) {
    Block b{0xA4};
    for (uint16_t v : values) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    b.resize(2 * BLOCK_BYTES, 0);
    return b;
}

// One camera, USB or behind the PCIe card, and the blocks its setters send
// in turn: the gain as the class computes it from read mode, white balance
// and stream mode, and the exposure start.
struct WireRow {
    const char* name;
    Model model;
    const PcieModel* pcie;  // null: over USB
    uint32_t mode;
    std::vector<BlockRow> steps;
};

void PrintTo(const WireRow& r, std::ostream* os) { *os << r.name; }

uint32_t readMode(zorvex_handle* h, uint32_t mode) { return SetZORVEXReadMode(h, mode); }

const WireRow WIRE_ROWS[] = {
    {"K42M",
     K42M,
     nullptr,
     ZORVEX_STREAM_SINGLE,
     {{"gain 30", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 30); },
       {gainBlock({2600, 8, 0, 0, 0, 0, 0, 1})}},
      {"gain 65 reaches the full analog value", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 65); },
       {gainBlock({4000, 8, 0, 0, 0, 0, 0, 1})}},
      {"gain 56 in read mode 1",
       [](zorvex_handle* h) { return readMode(h, 1) | SetZORVEXParam(h, CONTROL_GAIN, 56); },
       {gainBlock({88, 8, 0, 0, 0, 0, 2, 1})}},
      {"gain 55, the top of read mode 1's first range",
       [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 55); }, {gainBlock({2200, 8, 0, 0, 0, 0, 3, 0})}},
      {"white balance of a mono camera: refused, nothing",
       [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_WBRED, 20) == ZORVEX_ERROR ? 0u : 1u; },
       {}},
      {"exposure 20 ms", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000); },
       {block({0xA3, 0x00, 0x00, 0x4E, 0x20})}},
      {"exposure start", [](zorvex_handle* h) { return ExpZORVEXSingleFrame(h); }, {block({0xA6, 0x00})}}}},
    {"K42C",
     K42C,
     nullptr,
     ZORVEX_STREAM_SINGLE,
     {{"gain 140 in read mode 2",
       [](zorvex_handle* h) { return readMode(h, 2) | SetZORVEXParam(h, CONTROL_GAIN, 140); },
       {gainBlock({4000, 48, 0, 48, 0, 48, 0, 0})}},
      {"red 20", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_WBRED, 20); },
       {gainBlock({4000, 96, 0, 48, 0, 48, 0, 0})}},
      {"blue 15", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_WBBLUE, 15); },
       {gainBlock({4000, 96, 0, 48, 0, 72, 0, 0})}}}},
    // Every request travels through the card's tunnel with the same bytes.
    {"TaloMPcie",
     TALOM,
     &TALOM_PCIE,
     ZORVEX_STREAM_SINGLE,
     {{"gain 50 in read mode 5",
       [](zorvex_handle* h) { return readMode(h, 5) | SetZORVEXParam(h, CONTROL_GAIN, 50); },
       {gainBlock({2000, 8, 0, 0, 0, 0, 2, 1})}},
      {"gain 101", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 101); },
       {gainBlock({4000, 9, 0, 0, 0, 0, 2, 1})}},
      {"exposure start", [](zorvex_handle* h) { return ExpZORVEXSingleFrame(h); }, {block({0xA6, 0x00})}}}},
    // Single frames take the digital factor alone on every channel, live
    // frames the white balance.
    {"TaloCSingle",
     TALOC,
     nullptr,
     ZORVEX_STREAM_SINGLE,
     {{"red 20", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_WBRED, 20); },
       {gainBlock({1200, 8, 0, 8, 0, 8, 0, 0})}},
      {"gain 120", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 120); },
       {gainBlock({4000, 28, 0, 28, 0, 28, 0, 0})}}}},
    {"TaloCLive",
     TALOC,
     nullptr,
     ZORVEX_STREAM_LIVE,
     {{"red 20", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_WBRED, 20); },
       {gainBlock({1200, 16, 0, 8, 0, 8, 0, 0})}},
      {"gain 120 in read mode 3",
       [](zorvex_handle* h) { return readMode(h, 3) | SetZORVEXParam(h, CONTROL_GAIN, 120); },
       {gainBlock({4000, 56, 0, 28, 0, 28, 1, 1})}}}},
    // The offset goes out times 10 (the other later models: times 16).
    {"K48",
     {4071, "ZRVK48-", 1624, 1136, 0, 0, 0, false},
     nullptr,
     ZORVEX_STREAM_SINGLE,
     {{"offset 30", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_OFFSET, 30); },
       {block({0xA8, 0x01, 0x2C})}}}},
    {"K88",
     {4072, "ZRVK88-", 6512, 4870, 0, 0, 0, false},
     nullptr,
     ZORVEX_STREAM_LIVE,
     {{"offset 7.9", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_OFFSET, 7.9); },
       {block({0xA8, 0x00, 0x4F})}}}},
};

class CooledWireBlocksLargeSensor : public LargeCooled, public ::testing::WithParamInterface<WireRow> {
protected:
    // The command blocks the camera's firmware has received so far.
    std::vector<Block> received() const {
        if (GetParam().pcie != nullptr) return sim::cooledPcieRecord(*device).blocks;
        std::vector<Block> out;
        for (const sim::LogEntry& e : controls(COMMAND)) out.push_back(e.data);
        return out;
    }
};

TEST_P(CooledWireBlocksLargeSensor, SettersSendTheirBlocks) {
    const WireRow& row = GetParam();
    if (row.pcie != nullptr) {
        ASSERT_NO_FATAL_FAILURE(openPcieIn(*row.pcie, row.mode));
    } else {
        ASSERT_NO_FATAL_FAILURE(openIn(row.model, row.mode));
    }
    for (const BlockRow& step : row.steps) {
        SCOPED_TRACE(step.name);
        // Each step's value goes to the camera, also one in force (which the
        // library otherwise holds back as no change), as after a change of
        // the frames' geometry.
        {
            const std::lock_guard<TurnLock> settings(record().settingslock);
            record().qcam.load()->held.ForgetGeometry();
        }
        const size_t before = received().size();
        EXPECT_EQ(step.call(h), 0u);
        const std::vector<Block> all = received();
        EXPECT_EQ(std::vector<Block>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()),
                  step.sent);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CooledWireBlocksLargeSensor, ::testing::ValuesIn(WIRE_ROWS),
                         [](const ::testing::TestParamInfo<WireRow>& info) { return std::string(info.param.name); });

}  // namespace
