// USB3 cameras whose 16-bit samples carry 12 or 14 bits, through the C API:
// a binned 16-bit frame, live and single, holds each sum at the top of the
// bits CONTROL_OUTPUTBITS reads, the bits below them 0, and shows the
// sensor's pixels so summed.
#include <algorithm>
#include <string>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

// 64 x 80 sensor pixels at (40, 40), binned 2 x 2: its sums run past the top.
constexpr uint32_t BIN = 2;
const Region BINNED{20, 20, 32, 40};

class BinnedSamples : public RegionTable {
protected:
    void expectHeldAtTheSignificantBits(const Picture& p, bool live) {
        SCOPED_TRACE(live ? "live" : "single");
        ASSERT_NO_FATAL_FAILURE(expectShape(p, 16, BINNED));
        const double bits = GetZORVEXParam(h, CONTROL_OUTPUTBITS);
        ASSERT_LT(bits, 16);
        const uint32_t top = test::binnedTop(16, static_cast<uint32_t>(bits));
        uint32_t largest = 0, below = 0;
        for (size_t i = 0; i + 1 < p.data.size(); i += 2) {
            const uint32_t sample = p.data[i] | uint32_t(p.data[i + 1]) << 8;
            largest = std::max(largest, sample);
            below |= sample & ~top;
        }
        EXPECT_EQ(largest, top) << "the sums held at " << largest << ", the samples carry " << bits << " bits";
        EXPECT_EQ(below, 0u) << "bits below the " << bits << " that carry data";
        EXPECT_GE(frameShown(p, 16, BIN, BINNED, live), 0) << NO_MATCH;
    }
};

TEST_P(BinnedSamples, HeldAtTheTopOfTheSignificantBits) {
    ASSERT_NO_FATAL_FAILURE(open());
    for (const uint8_t mode : {ZORVEX_STREAM_LIVE, ZORVEX_STREAM_SINGLE}) {
        const bool live = mode == ZORVEX_STREAM_LIVE;
        ASSERT_NO_FATAL_FAILURE(enterMode(mode));
        ASSERT_NO_FATAL_FAILURE(setUpFrame(16, BIN, BINNED));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        Picture p;
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            ASSERT_EQ(readLive(&p), 0u);
            ASSERT_EQ(StopZORVEXLive(h), 0u);
        } else {
            ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        }
        ASSERT_NO_FATAL_FAILURE(expectHeldAtTheSignificantBits(p, live));
    }
}

// 12 bits (the two whose binned sums reached 65535), and 14.
INSTANTIATE_TEST_SUITE_P(Usb3, BinnedSamples, ::testing::ValuesIn(usb3Rows({4001, 4005, 4007})), usb3RowName);

}  // namespace
