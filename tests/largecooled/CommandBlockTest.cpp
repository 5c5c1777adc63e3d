// The firmware command blocks a 9600 x 6422 camera sends, byte for byte as
// the camera's request log holds them (request 0xD1, 16 bytes, values
// big-endian, unused bytes 0), and what the DDR reader does with the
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
        {"offset 30 in sixteenths", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_OFFSET, 30); },
         {block({0xA8, 0x01, 0xE0})}},
        {"8 bits", [](zorvex_handle* h) { return SetZORVEXBitsMode(h, 8); }, {block({0xA7, 0x00})}},
        {"16 bits", [](zorvex_handle* h) { return SetZORVEXBitsMode(h, 16); }, {block({0xA7, 0x01})}},
        // 34 + 400 rows; the first row 10 + 25 with bit 0 set.
        {"window from row 10", [](zorvex_handle* h) { return SetZORVEXResolution(h, 0, 10, 64, 400); },
         {block({0xA2, 0, 0, 0, 0, 0, 0x01, 0xB2, 0x00, 0x23})}},
        // The 300-row floor; row 11 + 25 gets bit 0.
        {"short window from row 11", [](zorvex_handle* h) { return SetZORVEXResolution(h, 0, 11, 64, 2); },
         {block({0xA2, 0, 0, 0, 0, 0, 0x01, 0x2C, 0x00, 0x25})}},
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

}  // namespace
