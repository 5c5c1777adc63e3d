// Putting a frame together from DDR blocks: marker blocks, bounded appends
// and the search for a marker inside the stored bytes.
#include <gtest/gtest.h>

#include <vector>

#include "cameras/usb3/DDRFrameAssembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes MARKER(std::begin(DDRFrameMarker), std::end(DDRFrameMarker));

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(DDRFrameAssembler, SearchMovesWhatFollowsTheFirstMarker) {
    struct Row {
        const char* name;
        Bytes stored;
        int64_t position;
        Bytes after;
    };
    const Row rows[] = {
        // The second marker is image data now: it is not searched again.
        {"first of two", cat({Bytes(10, 7), MARKER, {1, 2, 3}, MARKER, {4, 5}}), 10, cat({{1, 2, 3}, MARKER, {4, 5}})},
        {"at the very end", cat({{9, 9}, MARKER}), 2, {}},
        {"none", {1, 2, 3, 4, 5, 6}, -1, {1, 2, 3, 4, 5, 6}},
        {"three bytes of it at the end", cat({{9}, Bytes(MARKER.begin(), MARKER.end() - 1)}), -1,
         cat({{9}, Bytes(MARKER.begin(), MARKER.end() - 1)})},
        {"shorter than a marker", {0xEE, 0x11}, -1, {0xEE, 0x11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes buffer(row.stored.size() + 8, 0x77);
        DDRFrameAssembler frame(buffer.data(), buffer.size(), 0, false);
        ASSERT_TRUE(frame.Append(row.stored.data(), static_cast<uint32_t>(row.stored.size())));
        EXPECT_EQ(frame.SearchHead(), row.position);
        EXPECT_EQ(frame.Length(), row.after.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.after.size()), row.after);
    }
}

TEST(DDRFrameAssembler, BlocksStayInsideTheBuffer) {
    Bytes buffer(16, 0x77);
    DDRFrameAssembler frame(buffer.data(), 12, 1000, false);  // the clear is bounded too
    const Bytes data(8, 1);
    EXPECT_EQ(frame.AddBlock(data.data(), 8), DDRFrameAssembler::Block::Stored);
    EXPECT_EQ(frame.AddBlock(data.data(), 8), DDRFrameAssembler::Block::Dropped);
    EXPECT_EQ(frame.Length(), 8u);
    EXPECT_EQ(frame.AddBlock(data.data(), 3), DDRFrameAssembler::Block::TooShort);
    EXPECT_FALSE(frame.HeadFound());

    const Bytes head = cat({{5, 5}, MARKER});
    uint64_t position = 0;
    EXPECT_EQ(frame.AddBlock(head.data(), 6, &position), DDRFrameAssembler::Block::Head);
    EXPECT_EQ(position, 8u + 6 - 1);
    EXPECT_TRUE(frame.HeadFound());
    EXPECT_EQ(frame.Length(), 0u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 12), Bytes(12, 0)) << "the frame cleared up to the capacity";
    EXPECT_EQ(Bytes(buffer.begin() + 12, buffer.end()), Bytes(4, 0x77));
    EXPECT_TRUE(frame.Append(data.data(), 8));
    EXPECT_FALSE(frame.Append(data.data(), 8));
    EXPECT_TRUE(frame.Append(nullptr, 0));

    DDRFrameAssembler none(nullptr, 100, 100, false);
    EXPECT_EQ(none.AddBlock(head.data(), 6), DDRFrameAssembler::Block::Head);
    EXPECT_FALSE(none.Append(data.data(), 8));
    EXPECT_EQ(none.SearchHead(), -1);
}

}  // namespace
