// Decoding of the GPS time-stamp header, with the receiver's text taken only
// when its length (which the camera sends) fits the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/usb3/GPSFrameHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

void putBE(Bytes& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

Bytes header(size_t size) {
    Bytes b(size, 0);
    putBE(b, 0, 0x01020304, 4);
    b[4] = 25;
    putBE(b, 5, 1936, 2);
    putBE(b, 7, 1211, 2);
    putBE(b, 9, static_cast<uint32_t>(-2), 4);
    putBE(b, 13, 7, 4);
    b[17] = 1;
    putBE(b, 18, 1700000001, 4);
    putBE(b, 22, 999999, 3);
    b[25] = 1;
    putBE(b, 26, 1700000002, 4);
    putBE(b, 30, 5, 3);
    b[33] = 0;
    putBE(b, 34, 1700000003, 4);
    putBE(b, 38, 0x123456, 3);
    putBE(b, 41, 0xABCDEF, 3);
    return b;
}

void putText(Bytes& b, size_t at, uint32_t length, const std::string& text) {
    const uint8_t marker[4] = {0x11, 0x22, 0x33, 0x66};
    std::copy(marker, marker + 4, b.begin() + at);
    putBE(b, at + 4, length, 4);
    std::copy(text.begin(), text.end(), b.begin() + at + 8);
}

TEST(GpsHeader, FixedFields) {
    const Bytes b = header(2048);
    GPSFrameHeader h;
    ASSERT_TRUE(DecodeGPSFrameHeader(b.data(), b.size(), &h));
    EXPECT_EQ(h.seqNumber, 0x01020304u);
    EXPECT_EQ(h.tempNumber, 25);
    EXPECT_EQ(h.width, 1936);
    EXPECT_EQ(h.height, 1211);
    EXPECT_EQ(h.latitude, -2);
    EXPECT_EQ(h.longitude, 7);
    EXPECT_EQ(h.start.flag, 1);
    EXPECT_EQ(h.start.seconds, 1700000001u);
    EXPECT_EQ(h.start.microseconds, 999999u);
    EXPECT_EQ(h.end.seconds, 1700000002u);
    EXPECT_EQ(h.now.flag, 0);
    EXPECT_EQ(h.now.microseconds, 0x123456u);
    EXPECT_EQ(h.ppsCounter, 0xABCDEFu);
    EXPECT_EQ(h.rawPosition, 0u) << "no marker";
    EXPECT_EQ(h.rawBlock, nullptr);
    EXPECT_FALSE(DecodeGPSFrameHeader(b.data(), 43, &h)) << "the fixed fields do not fit";
    EXPECT_FALSE(DecodeGPSFrameHeader(nullptr, 100, &h));
}

TEST(GpsHeader, ReceiverTextOnlyWhenItsLengthFits) {
    struct Row {
        const char* name;
        size_t area;
        size_t at;
        uint32_t length;
        bool taken;
    };
    const std::string text(20, 'G');
    const Row rows[] = {
        {"plain", 2048, 44, 20, true},
        {"ends at the header's end", 2048, 996, 20, true},
        {"runs past the header's end", 2048, 997, 20, false},
        {"zero length", 2048, 44, 0, false},
        {"length that wraps a signed sum", 2048, 44, 0x7FFFFFF8u, false},
        {"length near 2^32", 2048, 44, 0xFFFFFFF0u, false},
        {"runs past the bytes the frame gave", 60, 44, 20, false},
        {"marker past the search range", 4096, 1021, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Bytes b = header(std::max<size_t>(r.area, r.at + 8 + text.size()));
        putText(b, r.at, r.length, text);
        GPSFrameHeader h;
        ASSERT_TRUE(DecodeGPSFrameHeader(b.data(), r.area, &h));
        EXPECT_EQ(h.rawBlock != nullptr, r.taken);
        if (r.taken) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.rawBlock), h.rawBlockLength), text);
        }
    }
}

TEST(GpsHeader, TheLastMarkerCounts) {
    Bytes b = header(1024);
    putText(b, 44, 3, "abc");
    putText(b, 300, 3, "xyz");
    std::vector<uint32_t> seen;
    GPSFrameHeader h;
    ASSERT_TRUE(DecodeGPSFrameHeader(b.data(), b.size(), &h, [&](uint32_t p) { seen.push_back(p); }));
    EXPECT_EQ(seen, (std::vector<uint32_t>{44, 300}));
    EXPECT_EQ(h.rawPosition, 300u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.rawBlock), h.rawBlockLength), "xyz");
}

}  // namespace
