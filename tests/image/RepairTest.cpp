// Shrinking resize, bad-column repair and the join of two sensor halves.
#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/ZRVBASE.h"
#include "tests/image/Frames.h"
#include "tests/support/LogCapture.h"

namespace {


// 5 x 4, 16-bit: none of the interpolated values below lies near an integer.
const std::vector<uint16_t> RESIZE_SRC = {
    0, 10, 20, 7, 100,  //
    0, 30, 61, 0, 0,    //
    0, 90, 31, 0, 0,    //
    5, 6,  10, 5, 1000,
};

TEST(Resize, ShrinksBilinearly) {
    const std::vector<uint8_t> src = test::bytes16(RESIZE_SRC);
    const struct {
        uint32_t w, h;
        std::vector<uint16_t> want;
    } cases[] = {
        // Columns at 0, 4/3, 8/3, 4; rows at 0, 1.5, 3.
        {4, 3, {0, 13, 11, 100, 0, 55, 15, 0, 5, 7, 6, 1000}},
        {5, 4, RESIZE_SRC},     // same size: the source
        {1, 3, {0, 0, 5}},      // one column: the first source column
        {4, 1, {0, 13, 11, 100}},  // one row: the first source row
        {1, 1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        std::vector<uint8_t> dst(c.want.size() * 2 + 4, test::UNTOUCHED);
        test::LogCapture log;
        ASSERT_EQ(ZRVBASE::ZRVImgResize(src.data(), 16, 1, 5, 4, dst.data(), c.w, c.h), 0);
        EXPECT_EQ(test::samples16(dst.data(), c.want.size()), c.want);
        EXPECT_EQ(std::vector<uint8_t>(dst.end() - 4, dst.end()), std::vector<uint8_t>(4, test::UNTOUCHED));
        EXPECT_TRUE(log.hasLine(
            "ZORVEX|ZRVBASE|ZRVImgResize|bpp,channels,sc_width,sc_hegiht,dst_width,dst_height 16 1,5 4 " +
            std::to_string(c.w) + " " + std::to_string(c.h)));
    }
}

TEST(Resize, SameSizeReproducesAThreeChannelFrame) {
    const std::vector<uint8_t> src = test::noise<uint8_t>(7 * 5 * 3, 3, 0xFF);
    std::vector<uint8_t> dst(src.size());
    ASSERT_EQ(ZRVBASE::ZRVImgResize(src.data(), 8, 3, 7, 5, dst.data(), 7, 5), 0);
    EXPECT_EQ(dst, src);
}

TEST(Resize, InterpolatesEachChannel) {
    // 3 x 1 pixels of 3 channels to 2 x 1: the second output pixel is the last.
    const std::vector<uint8_t> src = {1, 2, 3, 40, 50, 60, 200, 100, 0};
    std::vector<uint8_t> dst(6);
    ASSERT_EQ(ZRVBASE::ZRVImgResize(src.data(), 8, 3, 3, 1, dst.data(), 2, 1), 0);
    EXPECT_EQ(dst, (std::vector<uint8_t>{1, 2, 3, 200, 100, 0}));
}

TEST(Resize, RefusesToEnlargeAndBadArguments) {
    const std::vector<uint8_t> src(5 * 4 * 2, 1);
    std::vector<uint8_t> dst(64, test::UNTOUCHED);
    test::LogCapture log;
    EXPECT_EQ(ZRVBASE::ZRVImgResize(src.data(), 16, 1, 5, 4, dst.data(), 6, 4), -1);
    EXPECT_EQ(ZRVBASE::ZRVImgResize(src.data(), 16, 1, 5, 4, dst.data(), 5, 5), -1);
    EXPECT_EQ(log.count("ZORVEX|ZRVBASE|ZRVImgResize|ZRVImgResize can not zoom out the image"), 2u);
    EXPECT_EQ(ZRVBASE::ZRVImgResize(src.data(), 16, 1, 5, 4, dst.data(), 0, 4), -1);
    EXPECT_EQ(ZRVBASE::ZRVImgResize(src.data(), 16, 1, 5, 4, dst.data(), 3, 0), -1);
    EXPECT_EQ(ZRVBASE::ZRVImgResize(nullptr, 16, 1, 5, 4, dst.data(), 3, 3), -1);
    EXPECT_EQ(ZRVBASE::ZRVImgResize(src.data(), 16, 1, 5, 4, nullptr, 3, 3), -1);
    EXPECT_EQ(ZRVBASE::ZRVImgResize(src.data(), 12, 1, 5, 4, dst.data(), 3, 3), 0);  // other depths: nothing
    EXPECT_EQ(dst, std::vector<uint8_t>(64, test::UNTOUCHED));
}

// A 5 x 4 frame whose sample at row r, column c is 10 (c + 1) + {0, 1, 3, 7}[r]
// (rows 10 20 30 40 50, 11 21 31 41 51, ...), with `bad` columns from column 2
// on holding 999. Rows 1 and 2 are repaired.
std::vector<uint16_t> badColumns(uint32_t bad) {
    const uint16_t rowOffset[4] = {0, 1, 3, 7};
    std::vector<uint16_t> frame;
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 5; ++c) frame.push_back(c >= 2 && c < 2 + bad ? 999 : 10 * (c + 1) + rowOffset[r]);
    return frame;
}
const std::vector<uint16_t> ONE_BAD = badColumns(1);
const std::vector<uint16_t> TWO_BAD = badColumns(2);

TEST(BadLine, RepairsColumnsFromTheirNeighbours) {
    const struct {
        const char* name;
        const std::vector<uint16_t>& frame;
        uint32_t type;
        uint8_t simple;
        std::vector<uint16_t> row1, row2;  // the repaired columns
    } cases[] = {
        {"one, halves", ONE_BAD, 1, 1, {30}, {32}},          // 21/2 + 41/2, 23/2 + 43/2
        {"one, weighted", ONE_BAD, 1, 0, {31}, {33}},        // 31.29, 33.59
        {"two, thirds", TWO_BAD, 2, 1, {31, 41}, {32, 42}},  // 42/3 + 51/3, 102/3 + 21/3
        {"two, weighted", TWO_BAD, 2, 0, {31, 40}, {34, 43}},  // 31.92, 40.70; 34.24, 43.01
    };
    for (const auto& c : cases) {
        for (uint32_t bits : {16u, 8u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << bits << " bits");
            std::vector<uint8_t> data =
                bits == 16 ? test::bytes16(c.frame) : std::vector<uint8_t>(c.frame.begin(), c.frame.end());
            test::LogCapture log;
            ASSERT_EQ(ZRVBASE::ZRVBadLineProc(data.data(), 5, 4, bits, 2, 1, c.type, 3, c.simple), 0);
            EXPECT_TRUE(log.contains("ZORVEX|ZRVBASE|ZRVBadLineProc|start=7,end=17"));
            std::vector<uint16_t> want = c.frame;
            for (size_t i = 0; i < c.row1.size(); ++i) {
                want[5 + 2 + i] = c.row1[i];
                want[10 + 2 + i] = c.row2[i];
            }
            if (bits == 8)
                for (uint16_t& v : want) v = uint8_t(v);  // 999 read back as a byte
            const std::vector<uint16_t> got =
                bits == 16 ? test::samples16(data.data(), 20) : std::vector<uint16_t>(data.begin(), data.end());
            EXPECT_EQ(got, want);
        }
    }
}

TEST(BadLine, ChangesNothingOutsideTheFrameOrRange) {
    const struct {
        uint32_t column, startrow, type, endrow;
        uint8_t simple;
    } cases[] = {
        {2, 2, 1, 2, 1},     // startrow = endrow
        {2, 3, 1, 1, 1},     // endrow before startrow
        {2, 0, 3, 4, 1},     // unknown type
        {0, 0, 1, 4, 1},     // no left neighbour
        {4, 0, 1, 4, 1},     // no right neighbour
        {3, 0, 2, 4, 1},     // second column has no right neighbour
        {2, 0, 1, 1, 0},     // weighted: row 0 has no row above
        {2, 3, 1, 9, 0},     // weighted: row 3 has no row below
        {2, 4, 1, 0xFFFFFFFFu, 1},  // rows past the frame
        {0xFFFFFFFFu, 0, 1, 4, 1},
    };
    const std::vector<uint8_t> original = test::bytes16(ONE_BAD);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " rows " << c.startrow << ".." << c.endrow
                                          << " type " << c.type);
        std::vector<uint8_t> data = original;
        EXPECT_EQ(ZRVBASE::ZRVBadLineProc(data.data(), 5, 4, 16, c.column, c.startrow, c.type, c.endrow, c.simple),
                  0);
        EXPECT_EQ(data, original);
    }
    EXPECT_EQ(ZRVBASE::ZRVBadLineProc(nullptr, 5, 4, 16, 2, 0, 1, 4, 1), -1);
}

TEST(BadLine, ClampsTheRowRangeToTheFrame) {
    std::vector<uint8_t> data = test::bytes16(ONE_BAD);
    ASSERT_EQ(ZRVBASE::ZRVBadLineProc(data.data(), 5, 4, 16, 2, 0, 1, 100, 0), 0);
    const std::vector<uint16_t> got = test::samples16(data.data(), 20);
    EXPECT_EQ(got[2], 999);  // weighted: no row above row 0
    EXPECT_EQ(got[7], 31);
    EXPECT_EQ(got[12], 33);
    EXPECT_EQ(got[17], 999);  // nor a row below row 3
}

TEST(JoinHalves, DropsTheGapColumns) {
    const std::vector<uint16_t> frame = {
        10, 11, 99, 98, 14, 15, 16,  //
        20, 21, 99, 98, 24, 25, 26,
    };
    const std::vector<uint16_t> joined = {10, 11, 14, 15, 16, 20, 21, 24, 25, 26};
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(::testing::Message() << bits << " bits");
        std::vector<uint8_t> data =
            bits == 16 ? test::bytes16(frame) : std::vector<uint8_t>(frame.begin(), frame.end());
        const std::vector<uint8_t> original = data;
        ASSERT_EQ(ZRVBASE::JoinImageHalves(7, 2, bits, 2, 0, 2, 0, data.data()), 0);
        const size_t bytes = bits / 8;
        const std::vector<uint16_t> got = bits == 16 ? test::samples16(data.data(), 10)
                                                     : std::vector<uint16_t>(data.begin(), data.begin() + 10);
        EXPECT_EQ(got, joined);
        // What follows the joined frame is left as it was.
        EXPECT_TRUE(std::equal(data.begin() + 10 * bytes, data.end(), original.begin() + 10 * bytes));
    }
}

TEST(JoinHalves, DarkHalfGivesMinusOneButStillJoins) {
    const struct {
        std::vector<uint8_t> frame;
        int rc;
    } cases[] = {
        {{1, 1, 9, 5, 5, 1, 1, 9, 5, 5}, -1},  // left mean exactly 1.0
        {{5, 5, 9, 1, 2, 5, 5, 9, 0, 1}, -1},  // right mean 1.0
        {{0, 3, 9, 5, 5, 0, 2, 9, 5, 5}, 0},   // left mean 1.25
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data = c.frame;
        EXPECT_EQ(ZRVBASE::JoinImageHalves(5, 2, 8, 2, 0, 1, 0, data.data()), c.rc);
        const std::vector<uint8_t> want = {c.frame[0], c.frame[1], c.frame[3], c.frame[4],
                                           c.frame[5], c.frame[6], c.frame[8], c.frame[9]};
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 8), want);
    }
}

TEST(JoinHalves, RejectsGapsPastTheFrame) {
    const std::vector<uint8_t> original = {5, 5, 5, 5, 5, 5, 5, 5};
    const struct {
        uint32_t bits, leftwidth, gap;
    } cases[] = {{8, 3, 2}, {8, 0xFFFFFFFFu, 2}, {8, 2, 0xFFFFFFFFu}, {12, 1, 1}, {24, 1, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> data = original;
        EXPECT_EQ(ZRVBASE::JoinImageHalves(4, 2, c.bits, c.leftwidth, 0, c.gap, 0, data.data()), -1);
        EXPECT_EQ(data, original);
    }
    EXPECT_EQ(ZRVBASE::JoinImageHalves(4, 2, 8, 1, 0, 1, 0, nullptr), -1);
}

}  // namespace
