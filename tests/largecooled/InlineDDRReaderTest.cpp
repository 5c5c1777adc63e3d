// The inline DDR read of the cooled classes, a table over its five
// profiles: against a script of levels and blocks for the cases a camera
// shows rarely (heads at block ends, short blocks, ramps, cancels, a DDR
// holding more than the buffer), and through a test-only camera class
// against the simulated camera answering in each profile's level code.
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cameras/cooled/InlineDDRReader.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "sdk/ModelFactory.h"
#include "sim/Identification.h"
#include "sim/cooled/CooledCamera.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/FramePattern.h"
#include "tests/support/LogCapture.h"

namespace {

using cooled::InlineDDRProfile;

constexpr uint32_t BIG = 81920, SMALL = 2048;
constexpr uint32_t FRAME_W = 512, FRAME_H = 640;  // 16-bit: 8 big blocks
constexpr uint64_t FRAME_BYTES = uint64_t(FRAME_W) * FRAME_H * 2;
constexpr uint8_t MARKER[4] = {0xEE, 0x11, 0xDD, 0x22};
constexpr uint32_t EXPOSURE_US = 1000;

struct ProfileRow {
    const InlineDDRProfile* profile;
    uint32_t unit;      // bytes per level count the script answers in
    int64_t n, m;       // for 10 big blocks in the DDR at the poll and one left for the small blocks
    bool searches;      // recovers a head inside the bytes
    std::vector<platform::recorder::BeepRecord> noHeadBeeps;
    uint64_t keepFrom;  // a head at this position or later keeps the frame's start (0: always clears)
};

const ProfileRow PROFILES[] = {
    {&cooled::ZRVK35_DDR, 2048, 9, 70, true, {{1000, 1000}}, 4096000},
    {&cooled::ZRVK83_DDR, 2048, 9, 40, false, {{500, 100}}, 4096000},
    {&cooled::ZRVK58_DDR, 4, 8, 40, true, {{500, 100}, {1000, 1000}}, 81920000},
    {&cooled::ZRVK36_DDR, 2048, 9, 40, false, {{500, 100}}, 4096000},
    {&cooled::ZRVK65_DDR, 1, 7, 39, true, {}, 0},
};

void PrintTo(const ProfileRow& r, std::ostream* os) { *os << r.profile->name; }

std::vector<uint8_t> markerBlock(uint32_t bytes = BIG) {
    std::vector<uint8_t> b(bytes, 0x55);
    std::copy(std::begin(MARKER), std::end(MARKER), b.end() - 4);
    return b;
}

std::vector<uint8_t> dataBlock(uint32_t index, uint32_t bytes = BIG) {
    std::vector<uint8_t> b(bytes);
    for (uint32_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(index * 13 + i * 7 + 1);
    return b;
}

// Levels and blocks as a script: the poll reads `poll` (its last value
// repeating), every later read `rest`; waits hand out `blocks` in order,
// then empty ones.
class ScriptIo : public cooled::InlineDDRIo {
public:
    std::vector<uint32_t> poll;
    uint32_t rest = 0;
    std::deque<std::vector<uint8_t>> blocks;
    // Before the block at this index of `blocks`, `fillers` copies of `filler`.
    size_t fillersAt = 0;
    uint32_t fillers = 0;
    std::vector<uint8_t> filler;
    int quitAtPollRead = -1;  // the cancel comes with this poll reading (1-based)
    int quitAtWait = -1;      // ... or with this wait
    bool lateAlways = false;
    int lateAfterPolls = -1;  // late once the poll has read this often

    int begins = 0, waits = 0, stops = 0, fpga98 = 0, pollReads = 0;
    std::vector<uint8_t> states;

    uint32_t Level() override {
        if (begins > 0) return rest;
        ++pollReads;
        if (pollReads == quitAtPollRead) quit_ = true;
        const size_t i = std::min<size_t>(size_t(pollReads - 1), poll.size() - 1);
        return poll[i];
    }
    bool CyUsb() override { return true; }
    void Begin(uint32_t) override { ++begins; }
    void Resume(uint32_t) override {}
    bool Wait(uint8_t** block, uint32_t* bytes, uint32_t) override {
        ++waits;
        if (waits == quitAtWait) quit_ = true;
        if (quit_) return false;
        current_.clear();
        if (fillers > 0 && handed_ == fillersAt) {
            --fillers;
            *block = filler.data();
            *bytes = static_cast<uint32_t>(filler.size());
            return true;
        }
        if (!blocks.empty()) {
            current_ = std::move(blocks.front());
            blocks.pop_front();
            ++handed_;
        }
        *block = current_.data();
        *bytes = static_cast<uint32_t>(current_.size());
        return true;
    }
    void Stop() override { ++stops; }
    bool Quit() override { return quit_; }
    bool Late() override { return lateAlways || (lateAfterPolls >= 0 && pollReads > lateAfterPolls); }
    void Pause(uint32_t) override {}
    void ExposureState(uint8_t s) override { states.push_back(s); }
    void ClearFpga98() override { ++fpga98; }

private:
    bool quit_ = false;
    size_t handed_ = 0;
    std::vector<uint8_t> current_;
};

class InlineDDRScript : public ::testing::TestWithParam<ProfileRow> {
protected:
    // The one-second tone of a missing head passes on a fast clock.
    void SetUp() override {
        platform::recorder::clearAll();
        platform::clock::setScale(100);
    }
    void TearDown() override { platform::clock::setScale(1); }
    const InlineDDRProfile& profile() const { return *GetParam().profile; }
    // The level counts of `bytes` in the profile's unit.
    uint32_t units(uint64_t bytes) const { return static_cast<uint32_t>(bytes / GetParam().unit); }
    // A DDR of the marker block and 9 more at the poll, one block left
    // after them; with `blocks`, the marker block and the n + 1 the profile reads.
    void standard(ScriptIo& io, bool blocks = false) const {
        io.poll = {units(10 * uint64_t(BIG))};
        io.rest = units(BIG);
        if (!blocks) return;
        io.blocks.push_back(markerBlock());
        for (int64_t i = 0; i < GetParam().n; ++i) io.blocks.push_back(dataBlock(uint32_t(i)));
    }
    // frameBytes: the output frame at its depth (16 bits unless said).
    cooled::InlineDDRResult run(ScriptIo& io, uint64_t capacity = 4 * FRAME_BYTES, uint64_t frameBytes = FRAME_BYTES) {
        buffer.assign(capacity, 0xA5);
        return cooled::RunInlineDDRRead(profile(), io, buffer.data(), capacity, static_cast<uint32_t>(FRAME_BYTES),
                                        frameBytes);
    }
    bool holds(uint64_t at, const std::vector<uint8_t>& block) const {
        return at + block.size() <= buffer.size() && std::equal(block.begin(), block.end(), buffer.begin() + at);
    }
    std::vector<uint8_t> buffer;
};

// A head at the end of the first block: the frame is what follows; n and m
// as the profile counts them, in its log.
TEST_P(InlineDDRScript, HeadAtABlockEndAndTheCounts) {
    test::LogCapture log;
    ScriptIo io;
    standard(io, true);
    const cooled::InlineDDRResult r = run(io);
    EXPECT_EQ(r.status, 0u);
    EXPECT_TRUE(r.headFound);
    EXPECT_EQ(r.bigBlocks, GetParam().n);
    EXPECT_EQ(r.smallBlocks, GetParam().m);
    EXPECT_TRUE(log.contains("|GetSingleFrame|TotalRead  " + std::to_string(GetParam().n)));
    EXPECT_TRUE(log.contains("DDR Data Remain read : total  " + std::to_string(GetParam().m)));
    // n big blocks after the head (the first is the head), then the tail block.
    for (int64_t i = 0; i < GetParam().n; ++i) EXPECT_TRUE(holds(uint64_t(i) * BIG, dataBlock(uint32_t(i)))) << i;
    EXPECT_EQ(r.length, uint64_t(GetParam().n) * BIG);
    EXPECT_EQ(io.stops, 2);
    EXPECT_EQ(io.fpga98, profile().fpga98BeforeBlocks ? 1 : 0);
    if (profile().writesExposureState) {
        EXPECT_EQ(io.states, (std::vector<uint8_t>{2, 3, 4}));
    } else {
        EXPECT_TRUE(io.states.empty());
    }
}

// Two marker blocks: writing restarts at each, the last wins.
TEST_P(InlineDDRScript, TheLastOfTwoHeadsWins) {
    ScriptIo io;
    standard(io);
    io.blocks = {markerBlock(), dataBlock(0), markerBlock(), dataBlock(1), dataBlock(2)};
    const cooled::InlineDDRResult r = run(io);
    EXPECT_EQ(r.status, 0u);
    EXPECT_TRUE(holds(0, dataBlock(1)));
    EXPECT_TRUE(holds(BIG, dataBlock(2)));
}

// A level of 40 units of 2048 bytes or less: no big block is read, the tail
// and small blocks still are.
TEST_P(InlineDDRScript, LowLevelSkipsTheBigBlocks) {
    ScriptIo io;
    io.poll = {units(uint64_t(BIG) * (profile().unit == 1 ? 3 : 1))};
    io.rest = units(4 * uint64_t(SMALL) + (profile().smallReserve50 ? SMALL : 0));
    io.blocks = {dataBlock(7), dataBlock(8, SMALL)};
    // A frame small enough for targets below these levels.
    const uint64_t frame = uint64_t(profile().unit == 2048 ? 64 : FRAME_W) * 64 * 2;
    buffer.assign(4 * FRAME_BYTES, 0);
    const cooled::InlineDDRResult r = cooled::RunInlineDDRRead(profile(), io, buffer.data(), buffer.size(),
                                                               static_cast<uint32_t>(FRAME_BYTES), frame);
    ASSERT_EQ(r.status, 0u);
    EXPECT_LE(r.bigBlocks, 0);
    EXPECT_TRUE(holds(0, dataBlock(7)));
    EXPECT_TRUE(holds(BIG, dataBlock(8, SMALL)));
}

// A block of 1 to 3 bytes lowers n and is not stored.
TEST_P(InlineDDRScript, ShortBlocksAreCountedNotStored) {
    ScriptIo io;
    standard(io);
    io.blocks = {markerBlock(), std::vector<uint8_t>(3, 9), dataBlock(0), std::vector<uint8_t>(1, 9), dataBlock(1)};
    const cooled::InlineDDRResult r = run(io);
    EXPECT_TRUE(holds(0, dataBlock(0)));
    EXPECT_TRUE(holds(BIG, dataBlock(1)));
    EXPECT_EQ(io.waits - 1 /* tail */ - int(r.smallBlocks), int(GetParam().n));
}

// No block ends on the marker: profiles with a search find the one inside
// the bytes and move what follows it to the front; the others keep the
// bytes. The profile's tones either way.
TEST_P(InlineDDRScript, NoHeadAtABlockEnd) {
    ScriptIo io;
    standard(io);
    std::vector<uint8_t> first = dataBlock(5);
    std::copy(std::begin(MARKER), std::end(MARKER), first.begin() + 1000);
    io.blocks = {first, dataBlock(0), dataBlock(1)};
    const cooled::InlineDDRResult r = run(io);
    EXPECT_EQ(r.status, 0u);
    EXPECT_FALSE(r.headFound);
    const std::vector<uint8_t> after(first.begin() + 1004, first.end());
    EXPECT_EQ(holds(0, after), GetParam().searches);
    EXPECT_EQ(holds(0, first), !GetParam().searches);
    const auto beeps = platform::recorder::beeps();
    ASSERT_EQ(beeps.size(), GetParam().noHeadBeeps.size());
    for (size_t i = 0; i < beeps.size(); ++i) {
        EXPECT_EQ(beeps[i].frequency, GetParam().noHeadBeeps[i].frequency);
        EXPECT_EQ(beeps[i].duration, GetParam().noHeadBeeps[i].duration);
    }
}

// A DDR holding more than the buffer: every block is read (the DDR
// drains), nothing lands past the buffer, one log line says so.
TEST_P(InlineDDRScript, MoreThanTheBufferIsReadNotStored) {
    test::LogCapture log;
    ScriptIo io;
    standard(io, true);
    const uint64_t capacity = 3 * uint64_t(BIG) + 100;
    const cooled::InlineDDRResult r = run(io, capacity);
    EXPECT_EQ(r.status, 0u);
    EXPECT_TRUE(io.blocks.empty());
    EXPECT_EQ(r.length, 3 * uint64_t(BIG));
    EXPECT_EQ(log.count("DDR holds more than the frame buffer"), 1u);
}

// A head whose position (stored bytes before it plus its block) reaches the
// profile's keep position restarts the frame without clearing its start;
// one block earlier it clears. A profile without a keep position always
// clears.
TEST_P(InlineDDRScript, HeadPastTheKeepPositionKeepsTheFrameStart) {
    const bool always = GetParam().keepFrom == 0;
    const uint64_t keep = always ? 50 * uint64_t(BIG) : GetParam().keepFrom;
    ASSERT_EQ(keep % BIG, 0u);
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past ? "at the keep position" : "one block before it");
        // The head block's position is (before + 1) * BIG - 1.
        const uint32_t before = uint32_t(keep / BIG) - (past ? 0 : 1);
        ScriptIo io;
        io.poll = {units(uint64_t(before + 10) * BIG)};
        io.blocks = {dataBlock(0), dataBlock(1), markerBlock(), dataBlock(2)};
        io.fillersAt = 2;
        io.fillers = before - 2;
        io.filler = dataBlock(9);
        const cooled::InlineDDRResult r = run(io, uint64_t(before + 2) * BIG);
        ASSERT_EQ(r.status, 0u);
        EXPECT_TRUE(r.headFound);
        EXPECT_TRUE(holds(0, dataBlock(2)));
        const bool cleared = always || !past;
        EXPECT_EQ(holds(BIG, std::vector<uint8_t>(BIG, 0)), cleared);
        EXPECT_EQ(holds(BIG, dataBlock(1)), !cleared);
    }
}

// A cancel during the poll: no frame, no transfer, exposurestate left at 2.
TEST_P(InlineDDRScript, CancelDuringThePoll) {
    ScriptIo io;
    io.poll = {0, 0, 0, 0};
    io.quitAtPollRead = 2;
    const cooled::InlineDDRResult r = run(io);
    EXPECT_NE(r.status, 0u);
    EXPECT_EQ(io.waits, 0);
    EXPECT_EQ(io.begins, 0);
    if (profile().writesExposureState) {
        EXPECT_EQ(io.states, std::vector<uint8_t>{2});
    }
}

// A cancel during the blocks: no frame, though bytes came.
TEST_P(InlineDDRScript, CancelDuringTheBlocks) {
    ScriptIo io;
    standard(io);
    io.blocks = {markerBlock(), dataBlock(0), dataBlock(1)};
    io.quitAtWait = 3;
    const cooled::InlineDDRResult r = run(io);
    EXPECT_NE(r.status, 0u);
    EXPECT_EQ(io.waits, 3);
    EXPECT_EQ(io.stops, 2);
}

// A camera that never fills: the deadline ends the poll with no frame.
TEST_P(InlineDDRScript, NeverFillsEndsAtTheDeadline) {
    ScriptIo io;
    io.poll = {0};
    io.lateAlways = true;
    const cooled::InlineDDRResult r = run(io);
    EXPECT_NE(r.status, 0u);
    EXPECT_EQ(io.begins, 0);
}

// An 8-bit frame fills the DDR with one byte a pixel: the poll ends as soon
// as the level holds it and settles, it does not wait for two bytes a pixel
// until the deadline.
TEST_P(InlineDDRScript, EightBitFrameIsTakenAtItsSize) {
    ScriptIo io;
    const uint64_t eightBit = uint64_t(FRAME_W) * FRAME_H;
    io.poll = {units(eightBit + BIG)};
    io.rest = units(SMALL);
    io.lateAfterPolls = 10;
    io.blocks.push_back(markerBlock());
    for (uint32_t i = 0; i < eightBit / BIG; ++i) io.blocks.push_back(dataBlock(i));
    const cooled::InlineDDRResult r = run(io, 4 * FRAME_BYTES, eightBit);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(io.pollReads, 2);
    EXPECT_TRUE(holds(0, dataBlock(0)));
}

// A ramped level: polled until the target, then until two readings agree.
TEST_P(InlineDDRScript, TwoEqualReadingsAfterARamp) {
    ScriptIo io;
    const uint32_t full = units(10 * uint64_t(BIG));
    io.poll = {0, full / 4, full / 2, full - 2, full - 1, full, full};
    io.rest = units(BIG);
    io.blocks.push_back(markerBlock());
    const cooled::InlineDDRResult r = run(io);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(io.pollReads, 7);
    EXPECT_EQ(r.bigBlocks, GetParam().n);
}

std::string profileName(const ::testing::TestParamInfo<ProfileRow>& info) { return info.param.profile->name; }

INSTANTIATE_TEST_SUITE_P(Profiles, InlineDDRScript, ::testing::ValuesIn(PROFILES), profileName);

// A camera class for tests only: single frames of FRAME_W x FRAME_H at 16
// bits out of the DDR with a given profile; the raw bytes are delivered.
class InlineProbe : public ZRVG3COOLBASE {
public:
    explicit InlineProbe(const InlineDDRProfile& p) : profile_(p) {
        chipoutputsizex = ccdimagew = camx = roixsize = FRAME_W;
        chipoutputsizey = ccdimageh = camy = roiysize = FRAME_H;
        cambits = chipoutputbits = 16;
        streammode = 0;
        flagquit = 1;
    }
    uint32_t GetChipMemoryLength() override { return static_cast<uint32_t>(2 * FRAME_BYTES); }
    uint32_t InitChipRegs(void* handle) override {
        LowLevelA0(handle, 1, 0, 0, 0);
        LowLevelA9(handle, 255, 0);
        LowLevelA3(handle, EXPOSURE_US);
        camtime = EXPOSURE_US;
        return 0;
    }
    uint32_t BeginSingleExposure(void* handle) override {
        flagquit = 0;
        LowLevelA6(handle, 0);
        return 0;
    }
    uint32_t GetSingleFrame(void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override {
        *w = FRAME_W;
        *h = FRAME_H;
        *bpp = 16;
        *channels = 1;
        std::memset(rawarray, 0, FRAME_BYTES);
        const cooled::InlineDDRResult r = cooled::ReadDDRFrameInline(*this, handle, profile_);
        std::memcpy(data, rawarray, FRAME_BYTES);
        return r.status;
    }

private:
    const InlineDDRProfile& profile_;
};

struct ProbeRow {
    const InlineDDRProfile* profile;
    sim::DdrLevelCode level;
    uint32_t rowsRead;  // rows the profile's counts reach (the last ones stay in the DDR)
};

const ProbeRow PROBES[] = {
    {&cooled::ZRVK35_DDR, sim::DdrLevelCode::BigEndian3, FRAME_H},
    {&cooled::ZRVK83_DDR, sim::DdrLevelCode::BigEndian3, FRAME_H},
    {&cooled::ZRVK58_DDR, sim::DdrLevelCode::Raw, FRAME_H},
    {&cooled::ZRVK36_DDR, sim::DdrLevelCode::BigEndian3, FRAME_H},
    {&cooled::ZRVK65_DDR, sim::DdrLevelCode::LittleEndian3, 620},
};

void PrintTo(const ProbeRow& r, std::ostream* os) { *os << r.profile->name; }

class InlineDDRCamera : public test::CameraApiFixture, public ::testing::WithParamInterface<ProbeRow> {
protected:
    static constexpr uint32_t TYPE = 4064;
    static constexpr uint16_t PRODUCT = 0x0205;

    void TearDown() override {
        test::CameraApiFixture::TearDown();
        RegisterTestModelClass(TYPE, nullptr);
    }
};

// Each profile reads the simulated DDR in its level code: the frame's
// samples as the camera sent them, as far as the profile's counts reach.
TEST_P(InlineDDRCamera, ReadsTheSimulatedDDR) {
    const InlineDDRProfile* profile = GetParam().profile;
    RegisterTestModelClass(TYPE, [profile] { return new InlineProbe(*profile); });
    sim::CooledModel model{TYPE, PRODUCT, 0, FRAME_W, FRAME_H, GetParam().level, false, false};
    model.windowed = false;
    model.counterHead = false;
    device = sim::plugCyUsbCamera({0x1618, PRODUCT, 0, 0, true}, {0x01, 0x23},
                                  [model](uint16_t, uint16_t) { return sim::makeCooledCamera(model); });
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(ScanZORVEX(), 1u);
    ASSERT_EQ(GetZORVEXId(0, id), 0u);
    h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::setScale(4);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    std::vector<uint8_t> frame(2 * FRAME_BYTES);
    uint32_t w = 0, hh = 0, bpp = 0, channels = 0;
    ASSERT_EQ(GetZORVEXSingleFrame(h, &w, &hh, &bpp, &channels, frame.data()), 0u);
    uint64_t wrong = 0;
    for (uint32_t y = 0; y < GetParam().rowsRead; ++y) {
        for (uint32_t x = 0; x < FRAME_W; ++x) {
            const uint16_t v = test::pixelMsb(x, y, 0, 16);
            const uint8_t* s = frame.data() + (uint64_t(y) * FRAME_W + x) * 2;
            wrong += (s[0] != (v >> 8) || s[1] != (v & 0xFF)) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

std::string probeName(const ::testing::TestParamInfo<ProbeRow>& info) { return info.param.profile->name; }

INSTANTIATE_TEST_SUITE_P(Profiles, InlineDDRCamera, ::testing::ValuesIn(PROBES), probeName);

}  // namespace
