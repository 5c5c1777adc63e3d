#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/LogCapture.h"
#include "transport/ZRVCAM.h"

namespace {

TEST(Conversion, ByteExtraction) {
    const uint32_t v = 0xA1B2C3D4u;
    EXPECT_EQ(ZRVCAM::LSB(v), 0xD4);
    EXPECT_EQ(ZRVCAM::MSB(v), 0xC3);
    EXPECT_EQ(ZRVCAM::Byte1Of32(v), 0xC3);
    EXPECT_EQ(ZRVCAM::Byte2Of32(v), 0xB2);
    EXPECT_EQ(ZRVCAM::Byte3Of32(v), 0xA1);
}

TEST(Conversion, ThermistorLawAndClamps) {
    EXPECT_NEAR(ZRVCAM::RToDegree(10), 24.98, 0.01);
    EXPECT_EQ(ZRVCAM::RToDegree(0.5), ZRVCAM::RToDegree(1));
    EXPECT_EQ(ZRVCAM::RToDegree(-3), ZRVCAM::RToDegree(1));
    EXPECT_EQ(ZRVCAM::RToDegree(1000), ZRVCAM::RToDegree(400));
    EXPECT_GT(ZRVCAM::RToDegree(1), ZRVCAM::RToDegree(400));  // NTC: more resistance, colder
    EXPECT_EQ(ZRVCAM::DegreeToR(80), ZRVCAM::DegreeToR(50));
    EXPECT_EQ(ZRVCAM::DegreeToR(-90), ZRVCAM::DegreeToR(-50));
    EXPECT_NEAR(ZRVCAM::DegreeToR(24.98), 10.0, 0.01);
    // Below 4.15 kOhm the thermistor is above 50 degrees: the inverse saturates.
    EXPECT_NEAR(ZRVCAM::DegreeToR(ZRVCAM::RToDegree(3)), ZRVCAM::DegreeToR(50), 1e-9);
}

TEST(Conversion, ThermistorRoundTrips) {
    for (double r : {4.5, 10.0, 25.0, 60.0, 120.0, 200.0, 350.0}) {
        const double t = ZRVCAM::RToDegree(r);
        ASSERT_GE(t, -50);
        ASSERT_LE(t, 50);
        EXPECT_NEAR(ZRVCAM::DegreeToR(t), r, r * 1e-9) << r;
    }
    for (double t : {-45.0, -20.0, 0.0, 12.5, 35.0, 49.0}) {
        EXPECT_NEAR(ZRVCAM::RToDegree(ZRVCAM::DegreeToR(t)), t, 1e-9) << t;
        EXPECT_NEAR(ZRVCAM::mVToDegree(ZRVCAM::degreeToMV(t)), t, 1e-9) << t;
    }
    for (double mv : {-1000.0, -300.0, 0.0, 400.0}) {
        EXPECT_NEAR(ZRVCAM::degreeToMV(ZRVCAM::mVToDegree(mv)), mv, 1e-6) << mv;
    }
}

struct ExpCase {
    double exposure, base, overhead, rows, rowTime;
    uint32_t count;
    int32_t value;
};

TEST(Conversion, ExposureSplit) {
    const ExpCase cases[] = {
        {10, 0.23, 3.2, 503, 0.066, 0, 354},   // within one frame: rows from the end
        {100, 0.23, 3.2, 503, 0.066, 64, 6},   // 64 whole ms, 36 ms left: 6 rows
        {0.23, 0.23, 3.2, 503, 0.066, 0, 503}, // shortest exposure: every row
        {0, 0.23, 3.2, 503, 0.066, 0, 503},    // below the base: clamped to rows
        {10, 0.845, 3.8, 299, 0.037, 0, 51},   // the other mode
        {1e12, 0.23, 3.2, 503, 0.066, 0xFFFFFFFFu, 6},  // count saturates instead of wrapping
        {10, 0.23, 3.2, 503, 0, 7, 503},       // zero row time: clamped, not undefined
    };
    for (const ExpCase& c : cases) {
        SCOPED_TRACE(c.exposure);
        uint32_t count = 12345;
        int32_t value = -7;
        EXPECT_EQ(ZRVCAM::getExpSetting(c.exposure, &count, &value, c.base, c.overhead, c.rows, c.rowTime), 0u);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Conversion, ExposureSplitLogsAndToleratesNullOutputs) {
    test::LogCapture log;
    EXPECT_EQ(ZRVCAM::getExpSetting(10, nullptr, nullptr, 0.23, 3.2, 503, 0.066), 0u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ZORVEX|ZRVCAM|getExpSetting"});
}

using Bytes = std::vector<uint8_t>;

TEST(Conversion, BytePasses) {
    struct Case {
        const char* name;
        void (*pass)(uint8_t*, uint32_t, uint32_t);
        uint32_t a, b;
        Bytes in, out;
    };
    const Case cases[] = {
        {"swap", ZRVCAM::SWIFT_MSBLSB, 2, 1, {0x12, 0x34, 0x56, 0x78, 0x9A}, {0x34, 0x12, 0x78, 0x56, 0x9A}},
        {"swap 16", ZRVCAM::SWIFT_MSBLSB16BITS, 1, 2, {0x12, 0x34, 0x56, 0x78, 0x9A}, {0x34, 0x12, 0x78, 0x56, 0x9A}},
        {"swap none", ZRVCAM::SWIFT_MSBLSB, 0, 5, {0x12, 0x34}, {0x12, 0x34}},
        {"12 bits", ZRVCAM::SWIFT_MSBLSB12BITS, 1, 2, {0xAB, 0x0C, 0xFF, 0xFF}, {0xC0, 0xAB, 0xF0, 0xFF}},
        {"14 bits", ZRVCAM::SWIFT_MSBLSB14BITS, 2, 1, {0xAB, 0x3D, 0x00, 0x01}, {0xF4, 0xAB, 0x04, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer = c.in;
        c.pass(buffer.data(), c.a, c.b);
        EXPECT_EQ(buffer, c.out);
    }
}

// Whole frames are swapped several samples at a time: every sample of an
// odd count, from any start in memory, and not a byte past the frame.
TEST(Conversion, SwapsOfManySamples) {
    struct Case {
        void (*pass)(uint8_t*, uint32_t, uint32_t);
        int shift;
    };
    const Case cases[] = {{ZRVCAM::SWIFT_MSBLSB, 0}, {ZRVCAM::SWIFT_MSBLSB16BITS, 0},
                          {ZRVCAM::SWIFT_MSBLSB12BITS, 4}, {ZRVCAM::SWIFT_MSBLSB14BITS, 2}};
    constexpr uint32_t SAMPLES = 11;
    for (const Case& c : cases) {
        for (size_t start : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "shift " << c.shift << ", start " << start);
            Bytes buffer(start + 2 * SAMPLES + 1, 0xEE);
            for (size_t i = 0; i < 2 * SAMPLES; ++i) buffer[start + i] = static_cast<uint8_t>(0x91 + 37 * i);
            Bytes expected = buffer;
            for (size_t k = 0; k < SAMPLES; ++k) {
                const uint8_t b0 = buffer[start + 2 * k], b1 = buffer[start + 2 * k + 1];
                expected[start + 2 * k] = static_cast<uint8_t>(b1 << c.shift);
                expected[start + 2 * k + 1] = b0;
            }
            c.pass(buffer.data() + start, SAMPLES, 1);
            EXPECT_EQ(buffer, expected);
        }
    }
}

TEST(Conversion, EightToSixteenBitsInPlaceAndApart) {
    const Bytes source = {0x00, 0x7F, 0xFF, 0x01, 0x80, 0x10};
    const Bytes expected = {0, 0x00, 0, 0x7F, 0, 0xFF, 0, 0x01, 0, 0x80, 0, 0x10};
    Bytes apart(12, 0xEE);
    ZRVCAM::Bit8To16(apart.data(), source.data(), 3, 2);
    EXPECT_EQ(apart, expected);

    Bytes inPlace(12, 0xEE);
    std::copy(source.begin(), source.end(), inPlace.begin());
    ZRVCAM::Bit8To16(inPlace.data(), inPlace.data(), 3, 2);
    EXPECT_EQ(inPlace, expected);
}

constexpr uint32_t ROW = 1312;

TEST(Conversion, RowNoiseFilterOnlyForItsWidth) {
    Bytes frame(1311 * 2, 250);
    const Bytes before = frame;
    ZRVCAM::FilterRowNoise(frame.data(), 1311, 2, 90);
    EXPECT_EQ(frame, before);
}

TEST(Conversion, RowNoiseFilterRemovesTheRowOffset) {
    Bytes frame(ROW * 2, 50);
    // Row 0: references 50 (mean 50); row 1: references 0..14 at 20, 1304..1311 at 66 (mean 828 / 23 = 36).
    frame[100] = 250;  // 250 - 50 + 10 = 210
    frame[101] = 30;   // -> -10 -> 0
    frame[102] = 120;  // -> 80
    frame[5] = 50;     // reference bytes stay
    uint8_t* row1 = frame.data() + ROW;
    for (uint32_t x = 0; x < 15; ++x) row1[x] = 20;
    for (uint32_t x = 1304; x < ROW; ++x) row1[x] = 66;
    row1[200] = 100;  // 100 - 36 + 10 = 74

    struct Case {
        double gain;
        uint8_t hot;  // the 210 pixel
    };
    for (const Case c : {Case{90, 255}, Case{80, 210}}) {  // ceiling 200 above gain 80, else 245
        SCOPED_TRACE(c.gain);
        Bytes f = frame;
        ZRVCAM::FilterRowNoise(f.data(), ROW, 2, c.gain);
        EXPECT_EQ(f[100], c.hot);
        EXPECT_EQ(f[101], 0);
        EXPECT_EQ(f[102], 80);
        EXPECT_EQ(f[5], 50);
        EXPECT_EQ(f[14], 50);
        EXPECT_EQ(f[15], 10);  // 50 - 50 + 10
        EXPECT_EQ(f[ROW + 0], 20);
        EXPECT_EQ(f[ROW + 200], 74);
        EXPECT_EQ(f[ROW + 1311], 40);  // 66 - 36 + 10
    }
}

}  // namespace
