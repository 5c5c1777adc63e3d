// The later large cooled models' own rules: gain blocks of the four
// variants, the window each sends (A2 rows and first row, from the request
// log) with the region it cuts, refused windows, bin areas, read modes,
// limits and lists, the DDR switch of the set-up, white balance, speed and
// the FPGA version.
#include <cstring>

#include "LaterFixture.h"
#include "cameras/cooled/LaterModel.h"

namespace {

using namespace largecooled;
using cooled::GainBlock;
using cooled::LaterGain;

struct LaterGainRow {
    const char* name;
    LaterGain variant;
    int32_t readmode;
    double gain, red;  // green and blue at 10
    GainBlock sent;    // A, R, 0, G, 0, B, P, Q
};

TEST(LaterCooledRules, GainBlocks) {
    const LaterGainRow rows[] = {
        {"A mode 0 gain 25", LaterGain::A, 0, 25, 10, {3400, 8, 0, 8, 0, 8, 0, 0}},
        {"A mode 0 gain 66", LaterGain::A, 0, 66, 10, {4000, 9, 0, 9, 0, 9, 0, 1}},
        {"A mode 1 gain 56", LaterGain::A, 1, 56, 10, {88, 8, 0, 8, 0, 8, 2, 1}},
        {"A mode 1 gain 99", LaterGain::A, 1, 99, 10, {3911, 8, 0, 8, 0, 8, 2, 1}},
        {"A mode 1 gain 100: P stays 3", LaterGain::A, 1, 100, 10, {4000, 8, 0, 8, 0, 8, 3, 1}},
        {"A mode 2 gain 101", LaterGain::A, 2, 101, 10, {4000, 9, 0, 9, 0, 9, 0, 0}},
        {"A mode 3: nothing", LaterGain::A, 3, 50, 10, {0, 8, 0, 8, 0, 8, 0, 0}},
        {"B mode 1 gain 100", LaterGain::B, 1, 100, 10, {4000, 8, 0, 8, 0, 8, 2, 1}},
        {"B mode 1 gain 101", LaterGain::B, 1, 101, 10, {4000, 9, 0, 9, 0, 9, 2, 1}},
        {"C mode 0 gain 170, red 20", LaterGain::C, 0, 170, 20, {4000, 156, 0, 78, 0, 78, 0, 0}},
        {"C mode 1 gain 50", LaterGain::C, 1, 50, 10, {2000, 8, 0, 8, 0, 8, 0, 1}},
        {"C mode 2: nothing", LaterGain::C, 2, 50, 10, {0, 8, 0, 8, 0, 8, 0, 0}},
        {"D gain 703: no white balance", LaterGain::D, 0, 703, 20, {511, 256, 0, 256, 0, 256, 0, 0}},
        {"D mode 1 gain 100", LaterGain::D, 1, 100, 10, {100, 64, 0, 64, 0, 64, 0, 1}},
        {"D mode 2: nothing", LaterGain::D, 2, 100, 10, {0, 8, 0, 8, 0, 8, 0, 0}},
    };
    for (const LaterGainRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(cooled::LaterGainBlock(r.variant, r.gain, r.readmode, r.red, 10, 10), r.sent);
    }
}

// Big-endian 16-bit value at `at` of a command block.
uint32_t blockWord(const std::vector<uint8_t>& b, size_t at) { return b.size() > at + 1 ? b[at] << 8 | b[at + 1] : 0; }

class LaterRulesLargeSensor : public LaterCooled {
protected:
    // The command blocks of one kind the camera received since the log was cleared.
    std::vector<std::vector<uint8_t>> blocks(uint8_t kind) const {
        std::vector<std::vector<uint8_t>> out;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (!e.data.empty() && e.data[0] == kind) out.push_back(e.data);
        }
        return out;
    }
    ZRVBASE& camera() const { return *record().qcam; }
};

struct LaterWindowRow {
    const char* name;
    LaterModelRow model;
    uint32_t mode;
    bool ignoreOverscan;
    uint32_t bin;
    Region region;
    bool accepted;
    uint32_t rows = 0, ystart = 0;  // sent in A2
    Region roi{};                   // cut from the raw frame
};

void PrintTo(const LaterWindowRow& r, std::ostream* os) { *os << r.name; }

constexpr uint32_t S = ZORVEX_STREAM_SINGLE, L = ZORVEX_STREAM_LIVE;

const LaterWindowRow LATER_WINDOWS[] = {
    {"K23C_SingleWhole", K23C, S, false, 1, {0, 0, 6280, 4210}, true, 4278, 25, {0, 34, 6280, 4210}},
    {"K23C_LiveWhole", K23C, L, false, 1, {0, 0, 6280, 4210}, true, 4244, 25, {0, 34, 6280, 4210}},
    {"K23C_Single100RowsFloor", K23C, S, false, 1, {0, 0, 64, 100}, true, 400, 25, {0, 34, 64, 100}},
    {"K23C_Row10", K23C, S, true, 1, {8, 10, 64, 10}, true, 400, 35, {32, 34, 64, 10}},
    // Row 11 is camera row 36: read from 35, one row more, the first cut.
    {"K23C_Row11FromTheRowAbove", K23C, L, false, 1, {8, 11, 64, 10}, true, 45, 35, {8, 35, 64, 10}},
    {"K23C_Bin2WiderThanTheImage", K23C, S, false, 2, {0, 0, 3141, 10}, false},
    {"K23C_Bin2TallerThanTheImage", K23C, L, false, 2, {0, 0, 10, 2106}, false},
    {"K48_SingleWhole", K48, S, false, 1, {0, 0, 1624, 1136}, true, 1136, 0, {0, 0, 1624, 1136}},
    {"K48_Single50RowsFloor", K48, S, false, 1, {0, 0, 64, 50}, true, 400, 0, {0, 0, 64, 50}},
    {"K48_Single1135Rows", K48, S, false, 1, {0, 0, 64, 1135}, true, 1136, 0, {0, 0, 64, 1135}},
    {"K48_Bin2StartRowUnchanged", K48, S, false, 2, {8, 3, 100, 100}, true, 400, 6, {16, 0, 200, 200}},
    {"K48_Bin2PastTheEdgeRefused", K48, L, false, 2, {807, 0, 10, 4}, false},
    {"K48_Bin2WiderThanTheImage", K48, S, false, 2, {0, 0, 813, 10}, false},
    {"K88_Live4868Rows", K88, L, false, 1, {0, 0, 64, 4868}, true, 4870, 0, {0, 0, 64, 4868}},
    {"K88_Live4869Rows", K88, L, false, 1, {0, 1, 64, 4869}, true, 4870, 1, {0, 0, 64, 4869}},
    {"K88_LiveWhole", K88, L, false, 1, {0, 0, 6512, 4870}, true, 4870, 0, {0, 0, 6512, 4870}},
    {"K88_Live10Rows", K88, L, false, 1, {0, 0, 64, 10}, true, 10, 0, {0, 0, 64, 10}},
    {"K88_Single10RowsFloor", K88, S, false, 1, {0, 0, 64, 10}, true, 402, 0, {0, 0, 64, 10}},
    // After an init in live mode regions are on the image inside the
    // margins, at (4, 60) and (0, 14) of the single-frame image: live frames
    // read the sensor pixels a single frame reads.
    {"K82C_LiveWhole", K82C, L, false, 1, {0, 0, 6072, 4040}, true, 4120, 61, {4, 40, 6072, 4040}},
    {"K82C_SingleWhole", K82C, S, false, 1, {0, 0, 6104, 4120}, true, 4200, 1, {0, 40, 6104, 4120}},
    {"K82C_SingleWholeIgnored", K82C, S, true, 1, {0, 0, 6104, 4120}, true, 4200, 61, {4, 40, 6104, 4120}},
    {"K82C_Bin2PastTheEdgeRefused", K82C, S, true, 2, {8, 0, 3050, 100}, false},
    {"K82C_LiveRegion", K82C, L, false, 1, {96, 41, 64, 32}, true, 113, 101, {100, 41, 64, 32}},
    {"K82C_LivePastTheImageRefused", K82C, L, false, 1, {0, 0, 6072, 4041}, false},
    {"K99M_LiveWhole", K99M, L, false, 1, {0, 0, 3008, 3008}, true, 3028, 15, {0, 20, 3008, 3008}},
    {"K99M_LiveTopRows", K99M, L, false, 1, {0, 0, 64, 20}, true, 40, 15, {0, 20, 64, 20}},
    {"K99M_SingleWhole", K99M, S, false, 1, {0, 0, 3008, 3028}, true, 3048, 1, {0, 20, 3008, 3028}},
    {"K54C_Bin2WiderThanTheImage", K54C, L, false, 2, {0, 0, 1505, 10}, false},
};

class LaterWindowLargeSensor : public LaterRulesLargeSensor, public ::testing::WithParamInterface<LaterWindowRow> {};

TEST_P(LaterWindowLargeSensor, SentAndCut) {
    const LaterWindowRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLater(row.model, row.mode));
    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, row.ignoreOverscan ? 1 : 0), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
    device->log().clear();
    const ZRVBASE& c = camera();
    const uint32_t rowsBefore = c.chipoutputsizey;
    const Region& r = row.region;
    const uint32_t result = SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize);
    if (!row.accepted) {
        EXPECT_EQ(result, ZORVEX_ERROR);
        EXPECT_TRUE(blocks(0xA2).empty());
        EXPECT_EQ(c.chipoutputsizey, rowsBefore);
        return;
    }
    ASSERT_EQ(result, 0u);
    const auto a2 = blocks(0xA2);
    ASSERT_EQ(a2.size(), 1u);
    EXPECT_EQ(blockWord(a2[0], 6), row.rows);
    EXPECT_EQ(blockWord(a2[0], 8), row.ystart);
    EXPECT_EQ(c.chipoutputsizey, row.rows);
    EXPECT_EQ(std::vector<uint32_t>({c.roixstart, c.roiystart, c.roixsize, c.roiysize}),
              std::vector<uint32_t>({row.roi.x, row.roi.y, row.roi.xsize, row.roi.ysize}));
}

INSTANTIATE_TEST_SUITE_P(Models, LaterWindowLargeSensor, ::testing::ValuesIn(LATER_WINDOWS),
                         [](const ::testing::TestParamInfo<LaterWindowRow>& info) {
                             return std::string(info.param.name);
                         });

struct LaterModelFacts {
    const char* name;
    LaterModelRow model;
    Region effective2, overscan2;  // at 2 x 2
    std::vector<const char*> modes;
    double gainMax, offsetMax, speedMax;  // the speed's where it is offered
    uint32_t bayer;   // CAM_BAYERTYPE's answer
    bool speed;       // CONTROL_SPEED offered
    uint8_t liveDDR;  // the DDR block of a live set-up
};

void PrintTo(const LaterModelFacts& r, std::ostream* os) { *os << r.name; }

const std::vector<const char*> LOW_HIGH = {"LOW GAIN MODE", "HIGH GAIN MODE"};

const LaterModelFacts LATER_FACTS[] = {
    {"K23C",
     K23C,
     {12, 0, 3126, 2088},
     {0, 0, 5, 2088},
     {"PhotoGraphic DSO", "High Gain Mode", "Extend Fullwell"},
     339,
     255,
     1,
     4,
     false,
     255},
    {"K48", K48, {0, 0, 812, 568}, {0, 0, 5, 568}, LOW_HIGH, 703, 100, 3, ZORVEX_ERROR, true, 0},
    {"K88", K88, {0, 0, 3256, 2435}, {0, 0, 5, 2435}, LOW_HIGH, 703, 100, 3, ZORVEX_ERROR, true, 0},
    {"K82C", K82C, {2, 30, 3036, 2022}, {0, 0, 5, 2022}, LOW_HIGH, 170, 255, 1, 4, false, 255},
    {"K99M", K99M, {0, 30, 1504, 1476}, {0, 0, 5, 1476}, LOW_HIGH, 170, 255, 1, 1, false, 255},
    {"K54C",
     K54C,
     {0, 30, 1504, 1476},
     {0, 0, 5, 1476},
     {"PhotoGraphic DSO 16BIT", "High Gain Mode 16BIT", "Extend Fullwell Mode"},
     170,
     255,
     1,
     1,
     false,
     255},
};

class LaterFactsLargeSensor : public LaterRulesLargeSensor, public ::testing::WithParamInterface<LaterModelFacts> {
protected:
    std::vector<uint32_t> area(uint32_t (*get)(zorvex_handle*, uint32_t*, uint32_t*, uint32_t*, uint32_t*)) const {
        uint32_t a[4] = {};
        EXPECT_EQ(get(h, &a[0], &a[1], &a[2], &a[3]), 0u);
        return {a[0], a[1], a[2], a[3]};
    }
};

// 2 x 2 recomputes both areas; 3 x 3 is refused and changes nothing.
TEST_P(LaterFactsLargeSensor, BinAreas) {
    const LaterModelFacts& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLater(f.model, ZORVEX_STREAM_SINGLE));
    const std::vector<uint32_t> e{f.effective2.x, f.effective2.y, f.effective2.xsize, f.effective2.ysize};
    const std::vector<uint32_t> o{f.overscan2.x, f.overscan2.y, f.overscan2.xsize, f.overscan2.ysize};
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    EXPECT_EQ(area(GetZORVEXEffectiveArea), e);
    EXPECT_EQ(area(GetZORVEXOverScanArea), o);
    EXPECT_EQ(SetZORVEXBinMode(h, 3, 3), ZORVEX_ERROR);
    EXPECT_EQ(camera().camxbin, 2u);
    EXPECT_EQ(area(GetZORVEXEffectiveArea), e);
}

// Names of the listed modes, "NON-EXIST" past them; a mode past the list is
// refused and the old one stays.
TEST_P(LaterFactsLargeSensor, ReadModes) {
    const LaterModelFacts& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLater(f.model, ZORVEX_STREAM_SINGLE));
    uint32_t count = 0;
    EXPECT_EQ(GetZORVEXNumberOfReadModes(h, &count), 0u);
    ASSERT_EQ(count, f.modes.size());
    char name[64];
    for (uint32_t i = 0; i < count; ++i) {
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(GetZORVEXReadModeName(h, i, name), 0u);
        EXPECT_STREQ(name, f.modes[i]);
    }
    EXPECT_EQ(GetZORVEXReadModeName(h, count, name), 0xFFFFu);
    EXPECT_STREQ(name, "NON-EXIST");
    EXPECT_EQ(SetZORVEXReadMode(h, 1), 0u);
    EXPECT_EQ(SetZORVEXReadMode(h, count), 0xFFFFu);
    uint32_t mode = 9;
    EXPECT_EQ(GetZORVEXReadMode(h, &mode), 0u);
    EXPECT_EQ(mode, 1u);
    uint32_t w = 9, hgt = 9;
    EXPECT_EQ(GetZORVEXReadModeResolution(h, count, &w, &hgt), 0xFFFFu);
    EXPECT_EQ(w + hgt, 0u);
    // The models whose image follows the stream mode report the window.
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 1000, 800), 0u);
    EXPECT_EQ(GetZORVEXReadModeResolution(h, 0, &w, &hgt), 0u);
    const bool window = f.model.liveInsideMargins;
    EXPECT_EQ(w, window ? 1000 : f.model.singleWidth);
    EXPECT_EQ(hgt, window ? 800 : f.model.singleHeight);
}

TEST_P(LaterFactsLargeSensor, LimitsAndAvailability) {
    const LaterModelFacts& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLater(f.model, ZORVEX_STREAM_SINGLE));
    double mn = 0, mx = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &mn, &mx, &step), 0u);
    EXPECT_EQ(mx, f.gainMax);
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_OFFSET, &mn, &mx, &step), 0u);
    EXPECT_EQ(mx, f.offsetMax);
    // A control not offered has no range.
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_SPEED, &mn, &mx, &step) == 0, f.speed);
    if (f.speed) {
        EXPECT_EQ(mx, f.speedMax);
    }
    const bool coloured = f.bayer != ZORVEX_ERROR;
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_WBRED, &mn, &mx, &step) == 0, coloured);
    if (coloured) {
        EXPECT_EQ(std::vector<double>({mn, mx}), std::vector<double>({10, 30}));
    }
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BAYERTYPE), f.bayer);
    const uint32_t colour = coloured ? 0 : ZORVEX_ERROR;
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_ISCOLOR), colour);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_WBRED), colour);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_SPEED), f.speed ? 0 : ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_DDR), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BIN2X2MODE), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BIN3X3MODE), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_GPSON), ZORVEX_ERROR);
}

// The set-up ends with DDR buffering: on for single frames whatever camddr
// holds; in live mode camddr (0 for ZRVK48 and ZRVK88, else 1).
TEST_P(LaterFactsLargeSensor, SetUpDDRSwitch) {
    const LaterModelFacts& f = GetParam();
    for (uint32_t mode : {S, L}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(f.model.type));
        ASSERT_EQ(SetZORVEXStreamMode(h, static_cast<uint8_t>(mode)), 0u);
        device->log().clear();
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        const auto a0 = blocks(0xA0), a9 = blocks(0xA9);
        ASSERT_EQ(a0.size(), 1u);
        EXPECT_EQ(a0[0][1], mode == S ? 1 : 0);
        ASSERT_EQ(a9.size(), 1u);
        EXPECT_EQ(a9[0][1], mode == S ? 255 : f.liveDDR);
        closeAndUnplug();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, LaterFactsLargeSensor, ::testing::ValuesIn(LATER_FACTS),
                         [](const ::testing::TestParamInfo<LaterModelFacts>& info) {
                             return std::string(info.param.name);
                         });

// White balance travels in the gain block, except on the models that
// present themselves as mono (they have none: refused, nothing sent).
TEST_F(LaterRulesLargeSensor, WhiteBalanceInTheGainBlock) {
    ASSERT_NO_FATAL_FAILURE(openLater(K82C, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 170), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 20), 0u);
    auto a4 = blocks(0xA4);
    ASSERT_EQ(a4.size(), 1u);
    EXPECT_EQ(blockWord(a4[0], 3), 156u);  // red: 20 / 10 x 78
    EXPECT_EQ(blockWord(a4[0], 7), 78u);   // green
    closeAndUnplug();
    ASSERT_NO_FATAL_FAILURE(openLater(K88, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 100), 0u);
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 20), ZORVEX_ERROR);
    EXPECT_TRUE(blocks(0xA4).empty());
}

// ZRVK48 and ZRVK88 send their speed in live mode (single frames run at 0,
// the speed kept for live video); their FPGA version is registers 200..203
// of the first FPGA; the others answer -1.
TEST_F(LaterRulesLargeSensor, SpeedAndFPGAVersion) {
    ASSERT_NO_FATAL_FAILURE(openLater(K48, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 3), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_SPEED), 3);
    auto a1 = blocks(0xA1);
    ASSERT_EQ(a1.size(), 1u);
    EXPECT_EQ(a1[0][1], 0);
    uint8_t version[4] = {1, 1, 1, 1};
    EXPECT_EQ(GetZORVEXFPGAVersion(h, 1, version), ZORVEX_ERROR);
    EXPECT_EQ(std::vector<uint8_t>(version, version + 4), std::vector<uint8_t>(4, 0));
    device->log().clear();
    EXPECT_EQ(GetZORVEXFPGAVersion(h, 0, version), 0u);
    std::vector<uint16_t> read;
    for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) read.push_back(e.index);
    EXPECT_EQ(read, std::vector<uint16_t>({200, 201, 202, 203}));
    closeAndUnplug();
    ASSERT_NO_FATAL_FAILURE(openLater(K48, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 3), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_SPEED), 3);
    a1 = blocks(0xA1);
    ASSERT_EQ(a1.size(), 1u);
    EXPECT_EQ(a1[0][1], 3);
    closeAndUnplug();
    ASSERT_NO_FATAL_FAILURE(openLater(K23C, ZORVEX_STREAM_SINGLE));
    EXPECT_EQ(GetZORVEXFPGAVersion(h, 0, version), ZORVEX_ERROR);
}

}  // namespace
