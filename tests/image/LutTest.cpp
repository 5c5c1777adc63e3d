// Brightness/contrast/gamma table, its application and the 16-to-8-bit reduction.
#include <gtest/gtest.h>

#include "sdk/ZORVEXIMGPROCESS.h"
#include "sdk/ZRVBASE.h"
#include "tests/image/Frames.h"
#include "tests/support/LogCapture.h"

namespace {

std::vector<uint32_t> table(uint32_t bits, double brightness, double contrast, double gamma) {
    std::vector<uint32_t> t(IMAGE_LUT_SIZE, 0xDEADBEEF);
    BuildLUT(t.data(), bits, brightness, contrast, gamma);
    return t;
}

TEST(Lut, NeutralSettingsGiveTheIdentity) {
    for (uint32_t bits : {8u, 16u}) {
        const std::vector<uint32_t> t = table(bits, 0, 0, 1);
        const uint32_t n = bits == 8 ? 256 : 65536;
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(t[i], i) << bits << " bits";
        if (bits == 8) {
            EXPECT_EQ(t[256], 0xDEADBEEF) << "an 8-bit table fills 256 entries";
        }
    }
}

TEST(Lut, EachStepOnHandPickedEntries) {
    const struct {
        const char* name;
        uint32_t bits;
        double brightness, contrast, gamma;
        std::vector<std::pair<uint32_t, uint32_t>> entries;  // index, value
    } cases[] = {
        {"brightness 1", 8, 1.0, 0, 1, {{0, 255}, {1, 255}, {255, 255}}},
        {"brightness 0.1", 8, 0.1, 0, 1, {{0, 25}, {100, 125}, {229, 254}, {230, 255}}},
        {"brightness -0.5", 8, -0.5, 0, 1, {{0, 0}, {127, 0}, {128, 0}, {200, 72}}},
        {"contrast -1, 8 bits", 8, 0, -1, 1, {{0, 128}, {77, 128}, {255, 128}}},
        {"contrast -1, 16 bits", 16, 0, -1, 1, {{0, 32768}, {65535, 32768}}},
        {"contrast 1", 8, 0, 1, 1, {{0, 0}, {64, 0}, {100, 72}, {128, 128}, {191, 254}, {192, 255}}},
        {"gamma 2, 8 bits", 8, 0, 0, 2, {{0, 0}, {16, 0}, {100, 38}, {128, 64}, {255, 254}}},
        {"gamma 0.5, 8 bits", 8, 0, 0, 0.5, {{0, 10}, {16, 64}, {100, 159}, {128, 180}, {255, 255}}},
        {"gamma 2, 16 bits", 16, 0, 0, 2, {{1, 0}, {1000, 14}, {32768, 16384}, {65535, 65534}}},
        {"gamma 0.5, 16 bits", 16, 0, 0, 0.5, {{0, 180}, {255, 4091}, {256, 4099}, {65535, 65535}}},
        // Curves past the top are held at full scale instead of wrapping.
        {"gamma -1", 8, 0, 0, -1, {{0, 255}, {128, 255}, {255, 255}}},
        {"brightness huge", 16, 1e300, 0, 1, {{0, 65535}, {65535, 65535}}},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> t = table(c.bits, c.brightness, c.contrast, c.gamma);
        for (const auto& [i, v] : c.entries) EXPECT_EQ(t[i], v) << c.name << ", entry " << i;
    }
}

TEST(Lut, OtherDepthsLeaveTheTable) {
    for (uint32_t bits : {0u, 12u, 24u}) {
        const std::vector<uint32_t> t = table(bits, 0.5, 0.5, 2);
        EXPECT_EQ(t, std::vector<uint32_t>(IMAGE_LUT_SIZE, 0xDEADBEEF));
    }
}

TEST(Lut, AppliesLowBitsOfEachEntry) {
    std::vector<uint32_t> t(IMAGE_LUT_SIZE);
    for (uint32_t i = 0; i < IMAGE_LUT_SIZE; ++i) t[i] = 0xAB0000u | (0xFFFFu - i);

    std::vector<uint8_t> bytes = {0, 1, 128, 255, 7, 9};
    test::LogCapture log;
    ApplyLUT(t.data(), bytes.data(), 3, 2, 8);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{255, 254, 127, 0, 248, 246}));
    EXPECT_TRUE(log.hasLine(
        "ZORVEX|ZORVEXIMGPROCESS|ImgProcess_Contrast_Brightness_Gamma|ImgProcess_Contrast_Brightness_Gamma"));

    std::vector<uint8_t> words = test::bytes16({0, 1, 0x1234, 0xFFFF});
    ApplyLUT(t.data(), words.data(), 2, 2, 16);
    EXPECT_EQ(test::samples16(words.data(), 4), (std::vector<uint16_t>{0xFFFF, 0xFFFE, 0xEDCB, 0}));

    std::vector<uint8_t> other = {1, 2, 3, 4};
    ApplyLUT(t.data(), other.data(), 2, 2, 12);
    ApplyLUT(nullptr, other.data(), 2, 2, 8);
    ApplyLUT(t.data(), nullptr, 2, 2, 8);
    EXPECT_EQ(other, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Raw16To8, KeepsTheHighBytesAtTheStart) {
    for (uint32_t width : {1u, 7u, 333u}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const uint32_t height = 3;
        const size_t n = size_t(width) * height;
        const std::vector<uint16_t> samples = test::noise<uint16_t>(n, width, 0xFFFF);
        std::vector<uint8_t> data = test::bytes16(samples);
        const std::vector<uint8_t> original = data;
        test::LogCapture log;
        Raw16ToRaw8(data.data(), width, height);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEXIMGPROCESS|ImgProcess_RAW16_TO_RAW8|width height " +
                                std::to_string(width) + " 3"));
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(data[i], samples[i] >> 8) << "sample " << i;
        EXPECT_TRUE(std::equal(data.begin() + n, data.end(), original.begin() + n));
    }
    Raw16ToRaw8(nullptr, 4, 4);
}

}  // namespace
