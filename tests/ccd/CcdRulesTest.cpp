// The streamed CCD family's rules on camera objects, without a camera: bin
// rows, the bin-mode setter's variants, regions, the defect-record parser,
// the frame conversion and the cooler's drive report.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cameras/ccd/CcdConvert.h"
#include "cameras/ccd/DefectColumns.h"
#include "cameras/ccd/ZRVABASEModels.h"
#include "tests/ccd/CcdBinTable.h"
#include "tests/ccd/CcdFixture.h"

namespace {

template <class Model>
ZRVABASE* newModel() {
    return new Model;
}

std::unique_ptr<ZRVABASE> makeModel(const char* name) {
    const std::pair<const char*, ZRVABASE* (*)()> makers[] = {
        {"DXK40", newModel<DXK40>},     {"ZRVK59", newModel<ZRVK59>},
        {"ZRVK71A", newModel<ZRVK71A>}, {"ZRVK38A", newModel<ZRVK38A>},
        {"ZRVK52A", newModel<ZRVK52A>}, {"ZRVK31", newModel<ZRVK31>},
        {"ZRVK19", newModel<ZRVK19>},   {"ZRVK57A", newModel<ZRVK57A>},
        {"ZRVK91A", newModel<ZRVK91A>}, {"ZRVK85A", newModel<ZRVK85A>},
    };
    for (const auto& m : makers) {
        if (std::string(m.first) == name) return std::unique_ptr<ZRVABASE>(m.second());
    }
    return nullptr;
}

// The chip's full height (the image GetZORVEXChipInfo reports).
uint32_t chipHeight(uint32_t type) {
    for (const ccdtest::CcdModelRow& m : ccdtest::MODELS) {
        if (m.type == type) return m.height;
    }
    return 0;
}

// Each row: the frame the camera sends is whole patches covering the lines
// read, and the delivered image is the row's width by its lines, cut to the
// binned image where the mode reads more.
TEST(CcdBinRows, EveryRowReadsWholePatchesAndDeliversItsWidth) {
    for (const ccdtest::CcdBinTableRow& row : ccdtest::CCD_BIN_TABLE) {
        SCOPED_TRACE(testing::Message() << row.name << " bin " << row.bin);
        auto cam = makeModel(row.name);
        ASSERT_NE(cam, nullptr);
        ASSERT_EQ(cam->SetChipBinMode(nullptr, row.bin, row.bin), 0u);
        EXPECT_EQ(cam->ccdreg.HBIN, row.bin == 4 ? 2 : row.bin);
        EXPECT_EQ(cam->ccdreg.VBIN, row.bin);
        EXPECT_EQ(cam->ccdreg.LineSize, row.lineSize);
        EXPECT_EQ(cam->ccdreg.VericalSize, row.lines);
        EXPECT_EQ(cam->chipoutputsizex, row.bin == 4 ? row.lineSize / 2u : row.lineSize);
        EXPECT_EQ(cam->roixsize, row.width);
        EXPECT_EQ(cam->roiysize, std::min(row.lines, chipHeight(row.type) / row.bin));
        uint32_t ex = 0, ey = 0, ew = 0, eh = 0;
        cam->GetEffectiveArea(&ex, &ey, &ew, &eh);
        EXPECT_EQ(std::vector<uint32_t>({ex, ey, ew, eh}),
                  std::vector<uint32_t>({row.effective.x, row.effective.y, row.effective.xsize, row.effective.ysize}));
        EXPECT_EQ(cam->flagquit.load(), 1);
    }
}

TEST(CcdBinRows, RequestsOutsideOneAndTwoReadTheFourByFourRow) {
    auto cam = makeModel("ZRVK59");
    ASSERT_EQ(cam->SetChipBinMode(nullptr, 1, 2), 0u);
    EXPECT_EQ(cam->ccdreg.LineSize, 2560);
    EXPECT_EQ(cam->ccdreg.VericalSize, 833);
    EXPECT_EQ(cam->roixsize, 1280u);
    cam->flagquit = 0;
    EXPECT_EQ(cam->SetChipBinMode(nullptr, 1, 2), 0u);
    EXPECT_EQ(cam->flagquit.load(), 0) << "an unchanged request is not applied again";
}

// A change between 2 x 2 and 3 x 3 applies the 2 x 2 row again (the region
// and the delivered size follow it), on every model; ZRVK38A's overscan
// area is that of the mode in force. One model runs 3 x 3 as 2 x 2.
TEST(CcdBinRows, ThreeByThreeIsABinModeOfItsOwn) {
    for (const char* name : {"DXK40", "ZRVK59"}) {
        SCOPED_TRACE(name);
        auto cam = makeModel(name);
        ASSERT_EQ(cam->SetChipBinMode(nullptr, 2, 2), 0u);
        for (uint32_t bin : {3u, 2u}) {
            cam->flagquit = 0;
            ASSERT_EQ(cam->SetChipBinMode(nullptr, bin, bin), 0u);
            EXPECT_EQ(cam->isbin3x3, bin == 3);
            EXPECT_EQ(cam->flagquit.load(), 1) << "bin " << bin;
        }
        cam->flagquit = 0;
        ASSERT_EQ(cam->SetChipBinMode(nullptr, 2, 2), 0u);
        EXPECT_EQ(cam->flagquit.load(), 0) << "an unchanged request is not applied again";
    }

    auto k38 = makeModel("ZRVK38A");
    uint32_t o[4] = {};
    ASSERT_EQ(k38->SetChipBinMode(nullptr, 3, 3), 0u);
    k38->GetOverScanArea(&o[0], &o[1], &o[2], &o[3]);
    EXPECT_EQ(std::vector<uint32_t>(o, o + 4), std::vector<uint32_t>({11, 10, 5, 900}));
    ASSERT_EQ(k38->SetChipBinMode(nullptr, 2, 2), 0u);
    k38->GetOverScanArea(&o[0], &o[1], &o[2], &o[3]);
    EXPECT_EQ(std::vector<uint32_t>(o, o + 4), std::vector<uint32_t>({16, 10, 6, 1400}));

    auto k31 = makeModel("ZRVK31");
    ASSERT_EQ(k31->SetChipBinMode(nullptr, 3, 3), 0u);
    EXPECT_FALSE(k31->isbin3x3) << "runs as 2x2";
}

struct RegionCase {
    const char* model;
    uint32_t bin;
    uint32_t x, y, xsize, ysize;
    bool accepted;
    uint16_t skipTop, skipBottom;
};

// Regions are checked on the binned frame; the skips never wrap.
TEST(CcdRegions, BinnedChecksAndSkips) {
    const RegionCase cases[] = {
        {"ZRVK59", 1, 0, 3232, 10, 100, true, 3232, 0},
        {"ZRVK59", 2, 0, 1566, 10, 100, true, 3132, 0},
        {"ZRVK59", 2, 0, 1600, 10, 100, false, 0, 0},  // inside the chip unbinned, past the 2x2 frame
        {"ZRVK59", 4, 1270, 0, 11, 10, false, 0, 0},
        {"ZRVK59", 4, 0, 0xFFFFFFF0u, 8, 0x20, false, 0, 0},
        {"ZRVK57A", 2, 0, 10, 8, 20, true, 10, 1090},  // binned rows
        {"ZRVK31", 1, 0, 5, 16, 100, true, 5, 3332 - 105},  // lines from the image's top
        {"ZRVK31", 1, 0, 3232, 16, 100, true, 3232, 0},       // down to its last line
        {"ZRVK31", 2, 0, 1600, 16, 67, false, 0, 0},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " bin " << c.bin << " " << c.x << "," << c.y << " " << c.xsize
                                        << "x" << c.ysize);
        auto cam = makeModel(c.model);
        ASSERT_EQ(cam->SetChipBinMode(nullptr, c.bin, c.bin), 0u);
        const uint16_t before = cam->ccdreg.VericalSize;
        const uint32_t r = cam->SetChipResolution(nullptr, c.x, c.y, c.xsize, c.ysize);
        EXPECT_EQ(r, c.accepted ? 0u : 0xFFFFFFFFu);
        if (!c.accepted) {
            EXPECT_EQ(cam->ccdreg.VericalSize, before);
            continue;
        }
        EXPECT_EQ(cam->ccdreg.SKIP_TOP, c.skipTop);
        EXPECT_EQ(cam->ccdreg.SKIP_BOTTOM, c.skipBottom);
    }
}

TEST(CcdRegions, StripOfTheFullWidthForcesTheNextBinMode) {
    auto cam = makeModel("ZRVK31");
    ASSERT_EQ(cam->SetChipBinMode(nullptr, 1, 1), 0u);
    ASSERT_EQ(cam->SetChipResolution(nullptr, 0, 0, 5120, 200), 0u);
    cam->flagquit = 0;
    ASSERT_EQ(cam->SetChipBinMode(nullptr, 1, 1), 0u);
    EXPECT_EQ(cam->flagquit.load(), 1);
    EXPECT_EQ(cam->ccdreg.VericalSize, 3332);
}

TEST(CcdRegions, ThreeByThreeScalesTheRegion) {
    auto cam = makeModel("ZRVK59");
    ASSERT_EQ(cam->SetChipBinMode(nullptr, 3, 3), 0u);
    ASSERT_EQ(cam->SetChipResolution(nullptr, 10, 10, 100, 100), 0u);
    EXPECT_EQ(std::vector<uint32_t>({cam->roixstart, cam->roixsize, cam->roiysize}),
              std::vector<uint32_t>({15, 150, 150}));
    EXPECT_EQ(cam->wantedWidth, 100);
    EXPECT_EQ(cam->ccdreg.SKIP_TOP, 30);
}

std::vector<uint8_t> record(size_t at, uint8_t count, const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> m(192, 0);
    std::vector<uint8_t> r = {'#', 'D', 'F', 'C', count};
    for (const auto& e : entries) r.insert(r.end(), e.begin(), e.end());
    for (size_t i = 0; i < r.size() && at + i < m.size(); ++i) m[at + i] = r[i];
    return m;
}

TEST(CcdDefectRecord, ParsedBoundedAndFiltered) {
    const std::vector<uint8_t> good = {0, 20, 0, 2, 1, 0, 30};
    struct Case {
        const char* what;
        std::vector<uint8_t> memory;
        uint8_t count;
    };
    std::vector<uint8_t> twoTags = record(0, 1, {good});
    const std::vector<uint8_t> later = record(60, 2, {good, good});
    std::copy(later.begin() + 60, later.end(), twoTags.begin() + 60);
    std::vector<std::vector<uint8_t>> many(40, good);
    const Case cases[] = {
        {"no tag", std::vector<uint8_t>(192, 0), 0},
        {"tag at 0", record(0, 1, {good}), 1},
        {"tag at 150", record(150, 1, {good}), 1},
        {"later tag wins", twoTags, 2},
        {"count 40 bounded by 32 and the bytes", record(0, 40, many), 26},
        {"count past the end", record(180, 3, {good}), 1},
        {"tag at the very end", record(188, 9, {}), 0},
        {"column 0", record(0, 1, {{0, 0, 0, 2, 1, 0, 30}}), 0},
        {"right edge", record(0, 1, {{0x13, 0xFE, 0, 2, 2, 0, 30}}), 0},   // 5118 + 2 = width
        {"last good column", record(0, 1, {{0x13, 0xFD, 0, 2, 2, 0, 30}}), 1},
        {"end row past the image", record(0, 1, {{0, 20, 0, 2, 1, 0x0D, 0x05}}), 0},
        {"no rows", record(0, 1, {{0, 20, 0, 9, 1, 0, 9}}), 0},
        {"width 3", record(0, 1, {{0, 20, 0, 2, 3, 0, 30}}), 0},
    };
    for (const Case& c : cases) {
        const ccd::DefectColumnList l = ccd::ParseDefectColumns(c.memory.data(), c.memory.size(), 5120, 3332);
        EXPECT_EQ(l.count, c.count) << c.what;
    }
}

TEST(CcdConversion, SwapsAndHalvesInPlace) {
    std::vector<uint8_t> buffer = {0xAA, 0xBB, 0x12, 0x34, 0x00, 0x10, 0x00, 0x21, 0xFF, 0xFF, 0xFF, 0xFD};
    std::vector<uint8_t> swap = buffer;
    ASSERT_TRUE(ccd::ConvertCcdFrame(swap.data(), swap.size(), 2, 2, 1, ccd::CcdConversion::Swap));
    EXPECT_EQ(std::vector<uint8_t>(swap.begin(), swap.begin() + 8),
              std::vector<uint8_t>({0x34, 0x12, 0x10, 0x00, 0x21, 0x00, 0xFF, 0xFF}));
    std::vector<uint8_t> mean = buffer;
    ASSERT_TRUE(ccd::ConvertCcdFrame(mean.data(), mean.size(), 1, 2, 2, ccd::CcdConversion::PairMean));
    // (0x10 + 0x21) / 2 = 0x18, (0xFFFF + 0xFFFD) / 2 = 0xFFFE
    EXPECT_EQ(std::vector<uint8_t>(mean.begin(), mean.begin() + 4), std::vector<uint8_t>({0x18, 0x00, 0xFE, 0xFF}));
    EXPECT_FALSE(ccd::ConvertCcdFrame(mean.data(), mean.size(), 2, 2, 3, ccd::CcdConversion::PairMean));
    // 2^62 output samples: 2^65 bytes of input, which a 64-bit count wraps to none.
    EXPECT_FALSE(ccd::ConvertCcdFrame(mean.data(), mean.size(), 1u << 31, 1u << 31, 0, ccd::CcdConversion::PairMean));
    EXPECT_FALSE(ccd::ConvertCcdFrame(swap.data(), swap.size(), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF,
                                      ccd::CcdConversion::Swap));
}

// The camera reports its regulated drive inverted and halved.
TEST(CcdCooler, AutomaticDriveReport) {
    auto cam = makeModel("ZRVK59");
    cam->isautotemp = 1;
    const std::pair<double, double> cases[] = {{0, 255}, {127, 0}, {126, 3}, {64, 127}};
    for (const auto& c : cases) {
        cam->currentPWM = c.first;
        EXPECT_EQ(cam->GetChipCoolPWM(nullptr), c.second) << c.first;
    }
}

}  // namespace
