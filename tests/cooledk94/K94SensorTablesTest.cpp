// The K94 sensor tables hold placeholder values; their count, order and
// form, and the rows whose values are known, are checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cameras/usb3/ZRVG3K94SensorTables.h"

namespace {

using Rows = std::vector<SensorWord>;

Rows rowsOf(SensorWordTable t) { return Rows(t.rows, t.rows + t.count); }

bool same(const SensorWord& a, const SensorWord& b) { return a.reg == b.reg && a.value == b.value; }

// Register 10 := `first`, registers 1..28 with register 0 := 3 after
// register 3, then register 0 := 0x53 and register 10 := 0.
void expectOpeningBlock(const Rows& rows, size_t at, uint16_t first) {
    ASSERT_GE(rows.size(), at + 32);
    EXPECT_TRUE(same(rows[at], {10, first}));
    size_t i = at + 1;
    for (uint16_t reg = 1; reg <= 28; ++reg, ++i) {
        EXPECT_EQ(rows[i].reg, reg) << "row " << i;
        if (reg == 3) {
            ++i;
            EXPECT_TRUE(same(rows[i], {0, 3})) << "row " << i;
        }
    }
    EXPECT_TRUE(same(rows[i], {0, 0x53}));
    EXPECT_TRUE(same(rows[i + 1], {10, 0}));
}

// After the opening block: the bulk over 0x1F..0x2F3 in rising order, the
// 0xFF rows, register 0 := 0x173 and the closing register block.
void expectBody(const Rows& rows, size_t bulkRows, size_t ffRows) {
    const size_t bulk = 32;
    for (size_t i = bulk; i < bulk + bulkRows; ++i) {
        EXPECT_GE(rows[i].reg, 0x1F) << i;
        EXPECT_LE(rows[i].reg, 0x2F3) << i;
        if (i > bulk) {
            EXPECT_GT(rows[i].reg, rows[i - 1].reg) << i;
        }
    }
    EXPECT_EQ(rows[bulk].reg, 0x1F);
    EXPECT_EQ(rows[bulk + bulkRows - 1].reg, 0x2F3);
    size_t i = bulk + bulkRows;
    for (size_t n = 0; n < ffRows; ++n, ++i) EXPECT_TRUE(same(rows[i], {0xFF, 0})) << i;
    EXPECT_TRUE(same(rows[i++], {0, 0x173}));
    for (uint16_t reg : {0x63, 0x89, 0x32, 0x38, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x3C}) EXPECT_EQ(rows[i++].reg, reg);
}

TEST(K94SensorTables, EightBitTable) {
    const Rows rows = rowsOf(K94SensorTable8Bit());
    ASSERT_EQ(rows.size(), 759u);
    expectOpeningBlock(rows, 0, 1);
    expectBody(rows, 759 - 32 - 1 - 1 - 10 - 33, 1);
    // It ends with the opening block again, from register 10 := 7, and 0 := 0x173.
    expectOpeningBlock(rows, 759 - 33, 7);
    EXPECT_TRUE(same(rows.back(), {0, 0x173}));
}

TEST(K94SensorTables, WideTable) {
    const Rows rows = rowsOf(K94SensorTableWide());
    ASSERT_EQ(rows.size(), 506u);
    expectOpeningBlock(rows, 0, 1);
    expectBody(rows, 506 - 32 - 16 - 1 - 10, 16);
    EXPECT_EQ(rows.back().reg, 0x3C);
}

}  // namespace
