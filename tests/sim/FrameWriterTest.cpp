// The frame writer reuses one period's sample places for a whole frame: the
// frame must be the one placing every sample anew gives, for every lane
// order, both depths, odd row counts and frames cut short.
#include <gtest/gtest.h>

#include <vector>

#include "sim/cooled/CooledLanes.h"
#include "sim/usb3/FrameWriter.h"

namespace {

TEST(FrameWriter, ReusedPlacesGiveTheFramePlacedSampleBySample) {
    const sim::LaneOrder orders[] = {sim::LaneOrder::None,        sim::LaneOrder::RowPairs, sim::LaneOrder::Lanes512,
                                     sim::LaneOrder::RowPairSwap, sim::LaneOrder::Lanes16,  sim::LaneOrder::Lanes8Permuted};
    struct Shape {
        uint32_t cols, rows;
    };
    const Shape shapes[] = {{2112, 5}, {4096, 3}, {7936, 2}, {1000, 3}};
    for (sim::LaneOrder order : orders) {
        for (const Shape& shape : shapes) {
            for (uint32_t depth : {8u, 16u}) {
                sim::Usb3FrameLayout l;
                l.cols = shape.cols;
                l.rows = shape.rows;
                l.depth = depth;
                l.significantBits = depth == 16 ? 12 : 8;
                l.originX = 3;
                l.originY = 7;
                const size_t bytes = size_t(l.cols) * l.rows * depth / 8;
                for (size_t limit : {bytes, bytes - 4}) {
                    SCOPED_TRACE(testing::Message() << "order " << int(order) << ", " << l.cols << " x " << l.rows
                                                    << ", " << depth << " bits, " << limit << " bytes");
                    const sim::SamplePlaceFn place = [order, &l](uint32_t s, uint32_t* col, uint32_t* row) {
                        sim::lanePlace(order, l, s, col, row);
                    };
                    std::vector<uint8_t> reused(bytes, 0xEE), anew(bytes, 0xEE);
                    sim::writeInterleaved(l, sim::lanePeriod(order, l), place, 5, reused.data(), limit);
                    sim::writeInterleaved(l, 0, place, 5, anew.data(), limit);
                    EXPECT_EQ(reused, anew);
                }
            }
        }
    }
}

}  // namespace
