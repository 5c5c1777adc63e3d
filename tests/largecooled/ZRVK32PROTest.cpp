// The 4096 x 2048 camera of two read modes whose sensor sends each
// 4096-sample block in 16 lanes: the re-alignment against its vectors, the
// start codes, gains and slots from the request log, and frames through the
// C API in both modes, with the GPS header and the reads past the DDR level.
#include <cstring>
#include <vector>

#include "LargeCooledFixture.h"
#include "cameras/cooled/ZRVK32PRO.h"

namespace {

using namespace largecooled;

constexpr uint32_t K32_BLOCK = 4096;
constexpr uint32_t K32_GPS_BYTES = 512, K32_GPS_AT = 4;

// The arrival position in its 4096-sample block of the sample the
// re-alignment puts at block position p.
uint32_t arrivalOf(uint32_t p) {
    return p < 2048 ? 16 * (p % 256) + 8 + p / 256 : 16 * ((p - 2048) % 256) + (p - 2048) / 256;
}

// The frame as the camera sends it, 8 bits: byte p holds p mod 256; or at 16
// bits sample p holds p (both bytes of it), so whole samples are seen to move.
std::vector<uint8_t> countingFrame(uint32_t width, uint32_t height, uint32_t bits) {
    std::vector<uint8_t> raw(size_t(width) * height * (bits / 8));
    for (size_t p = 0; p < size_t(width) * height; ++p) {
        if (bits == 8) {
            raw[p] = static_cast<uint8_t>(p);
        } else {
            raw[2 * p] = static_cast<uint8_t>(p >> 8);
            raw[2 * p + 1] = static_cast<uint8_t>(p);
        }
    }
    return raw;
}

uint32_t sampleAt(const std::vector<uint8_t>& raw, uint32_t bits, size_t p) {
    return bits == 8 ? raw[p] : uint32_t(raw[2 * p]) << 8 | raw[2 * p + 1];
}

// Read modes 0 (a row a block) and 1 (a row pair), 8 and 16 bits: every
// output sample is the arrival sample the lane order says; bytes 0..3 are
// not put back. Another read mode moves nothing.
TEST(ZRVK32PROReAlignment, SixteenLanesByReadMode) {
    struct Case {
        int32_t mode;
        uint32_t width, bits;
    };
    for (const Case& c : {Case{0, 4096, 8}, Case{0, 4096, 16}, Case{1, 2048, 8}, Case{1, 2048, 16}, Case{2, 4096, 8}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " bits " << c.bits);
        const uint32_t rows = 4;
        std::vector<uint8_t> raw = countingFrame(c.width, rows, c.bits);
        const std::vector<uint8_t> sent = raw;
        cooled::ZRVK32PROBasePixelReAlignment(raw.data(), c.width, rows, c.bits, c.mode, 0, 0);
        const size_t samples = size_t(c.width) * rows;
        size_t wrong = 0;
        for (size_t p = 0; p < samples; ++p) {
            const size_t from = c.mode > 1 ? p : p - p % K32_BLOCK + arrivalOf(uint32_t(p % K32_BLOCK));
            wrong += sampleAt(raw, c.bits, p) != sampleAt(sent, c.bits, from) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
    }
    // The vectors: row byte p = p mod 256; column d*256 + k = (16k + 8 + d)
    // mod 256, column 2048 + d*256 + k = (16k + d) mod 256.
    std::vector<uint8_t> row = countingFrame(4096, 1, 8);
    cooled::ZRVK32PROBasePixelReAlignment(row.data(), 4096, 1, 8, 0, 0, 0);
    for (uint32_t d : {0u, 3u, 7u}) {
        for (uint32_t k : {0u, 1u, 100u, 255u}) {
            EXPECT_EQ(row[d * 256 + k], uint8_t(16 * k + 8 + d));
            EXPECT_EQ(row[2048 + d * 256 + k], uint8_t(16 * k + d));
        }
    }
    // Mode 1: the pair's first row holds positions 16k + 8 + d, the second 16k + d.
    std::vector<uint8_t> pair = countingFrame(2048, 2, 8);
    cooled::ZRVK32PROBasePixelReAlignment(pair.data(), 2048, 2, 8, 1, 0, 0);
    EXPECT_EQ(pair[5 * 256 + 9], uint8_t(16 * 9 + 8 + 5));
    EXPECT_EQ(pair[2048 + 5 * 256 + 9], uint8_t(16 * 9 + 5));
}

// GPS on: bytes 0..511 are raw bytes 4..515 as received. OSD 1 draws the
// number in raw bytes 4..7 near (8, 12), in 255 (8 bits); mode 2 at x 50.
TEST(ZRVK32PROReAlignment, GpsHeaderAndOverlays) {
    std::vector<uint8_t> raw = countingFrame(4096, 16, 8);
    const std::vector<uint8_t> sent = raw;
    cooled::ZRVK32PROBasePixelReAlignment(raw.data(), 4096, 16, 8, 0, 1, 0);
    EXPECT_EQ(0, std::memcmp(raw.data(), sent.data() + K32_GPS_AT, K32_GPS_BYTES));
    EXPECT_EQ(raw[K32_GPS_BYTES], sent[arrivalOf(K32_GPS_BYTES)]);

    struct Overlay {
        int32_t osd;
        uint32_t x0, x1;  // columns where text must appear in rows 0..15
    };
    for (const Overlay& o : {Overlay{1, 8, 120}, Overlay{2, 50, 300}}) {
        SCOPED_TRACE(o.osd);
        const uint32_t width = 4096, rows = 100;
        std::vector<uint8_t> frame(size_t(width) * rows, 0);
        frame[4] = 0x12;  // the number 0x12345678 in raw bytes 4..7
        frame[5] = 0x34;
        frame[6] = 0x56;
        frame[7] = 0x78;
        cooled::ZRVK32PROBasePixelReAlignment(frame.data(), width, rows, 8, 3, 0, o.osd);
        const uint32_t top = o.osd == 1 ? 0 : 70, bottom = o.osd == 1 ? 16 : 86;
        uint32_t lit = 0, elsewhere = 0;
        for (uint32_t j = 0; j < rows; ++j) {
            for (uint32_t i = 0; i < 300; ++i) {
                const bool near = j >= top && j < bottom && i >= o.x0 && i < o.x1;
                const bool on = frame[size_t(j) * width + i] == 255;
                lit += near && on ? 1 : 0;
                elsewhere += !near && on && j < bottom ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 0u);
        EXPECT_EQ(elsewhere, 0u);
    }
}

class ZRVK32PROLargeSensor : public LargeCooled {
protected:
    void openInMode(uint32_t readMode, uint32_t stream) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(K32PRO.type, "0123"));
        ASSERT_EQ(SetZORVEXReadMode(h, readMode), 0u);
        ASSERT_NO_FATAL_FAILURE(initIn(stream));
    }
    uint32_t single(Picture* p, double scale = 10) {
        SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000);
        platform::clock::setScale(scale);
        const uint32_t r = ExpZORVEXSingleFrame(h) == 0 ? readSingle(p) : ZORVEX_ERROR;
        platform::clock::setScale(1);
        return r;
    }
    // The first byte of the last block of the kind (A0: the start code).
    int firstByteOfLast(uint8_t kind) const {
        int code = -1;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (e.data.size() > 1 && e.data[0] == kind) code = e.data[1];
        }
        return code;
    }
};

// The start code by read mode and stream mode, then the image the set-up
// takes: 3 / 2 in HDR mode (4096 columns), 1 / 0 in STD mode (2048). The
// set-up ends with the DDR switch: on for single frames, the stored 0 live.
TEST_F(ZRVK32PROLargeSensor, StartCodesByMode) {
    struct Case {
        uint32_t readMode, stream;
        int code;
        uint32_t width;
    };
    for (const Case& c : {Case{0, 0, 3, 4096}, Case{0, 1, 2, 4096}, Case{1, 0, 1, 2048}, Case{1, 1, 0, 2048}}) {
        SCOPED_TRACE(::testing::Message() << c.readMode << " " << c.stream);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(K32PRO.type, "0123"));
        ASSERT_EQ(SetZORVEXReadMode(h, c.readMode), 0u);
        ASSERT_EQ(SetZORVEXStreamMode(h, static_cast<uint8_t>(c.stream)), 0u);
        device->log().clear();
        ASSERT_EQ(InitZORVEX(h), 0u);
        EXPECT_EQ(firstByteOfLast(0xA0), c.code);
        EXPECT_EQ(firstByteOfLast(0xA9), c.stream == ZORVEX_STREAM_SINGLE ? 1 : 0);
        EXPECT_EQ(simcam->registers().fpga[39], 2u);
        EXPECT_EQ(SetZORVEXResolution(h, 0, 0, c.width, 2048), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, 0, 0, c.width + 1, 2048), ZORVEX_ERROR);
        TearDown();
        SetUp();
    }
}

// Gain blocks by read mode; the limits, names and the slots that fail.
TEST_F(ZRVK32PROLargeSensor, GainsListsAndSlots) {
    ASSERT_NO_FATAL_FAILURE(openInMode(0, ZORVEX_STREAM_SINGLE));
    const std::pair<double, std::vector<uint16_t>> hdr[] = {{0, {1, 16, 2, 0, 0, 0}},
                                                             {1, {2, 16, 2, 0, 0, 0}},
                                                             {0.5, {2, 16, 1, 0, 0, 0}},
                                                             {6.9, {2, 16, 7, 0, 0, 0}},
                                                             {7, {2, 17, 7, 0, 0, 0}},
                                                             {12, {2, 22, 7, 0, 0, 0}},
                                                             {255, {2, 255, 7, 0, 0, 0}}};
    for (const auto& row : hdr) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, row.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), row.second);
    }
    ASSERT_EQ(SetZORVEXReadMode(h, 1), 0u);
    const std::pair<double, std::vector<uint16_t>> standard[] = {{5, {5, 8, 0, 8, 0, 8}},
                                                                  {9, {8, 9, 0, 9, 0, 9}},
                                                                  {12, {8, 12, 0, 12, 0, 12}}};
    for (const auto& row : standard) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, row.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), row.second);
    }
    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_OFFSET, &lo, &hi, &step), 0u);
    EXPECT_EQ(hi, 870);
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &lo, &hi, &step), 0u);
    EXPECT_EQ(lo, 50);
    EXPECT_EQ(step, 100);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_GPSON), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_HUMIDITY), 0u);
    EXPECT_NE(IsZORVEXControlAvailable(h, CONTROL_USBTRAFFIC), 0u);
    char name[64] = {};
    ASSERT_EQ(GetZORVEXReadModeName(h, 1, name), 0u);
    EXPECT_STREQ(name, "STD MODE");
    EXPECT_EQ(GetZORVEXReadModeName(h, 2, name), 0xFFFF);
    EXPECT_STREQ(name, "NON-EXIST");
    EXPECT_EQ(SetZORVEXReadMode(h, 2), 0xFFFF);
    double humidity = 0;
    EXPECT_EQ(GetZORVEXHumidity(h, &humidity), 0u);
    EXPECT_EQ(humidity, sim::kCooledHumidityHundredths / 100.0);
    // Burst slots on the auxiliary registers; number 1 of the raw FPGA
    // writer is the auxiliary set, number 2 nothing; the sensor writer fails.
    device->log().clear();
    EXPECT_EQ(SetZORVEXBurstModeStartEnd(h, 0x0102, 0x0304), 0u);
    EXPECT_EQ(SetZORVEXWriteFPGA(h, 1, 77, 5), 0u);
    EXPECT_EQ(SetZORVEXWriteFPGA(h, 2, 77, 5), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXWriteCMOS(h, 0, 77, 5), ZORVEX_ERROR);
    std::vector<std::pair<uint16_t, uint16_t>> aux;
    for (const sim::LogEntry& e : controls(0xBD)) aux.push_back({e.index, e.value});
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{131, 0x0102}, {132, 3}, {133, 4}, {77, 5}};
    EXPECT_EQ(aux, expected);
    EXPECT_TRUE(controls(0xB8).empty());
}

// The FPGA version is registers 200..203 of the bank asked for (0 the main
// registers, 1 the auxiliary ones); another bank fails with zeros.
TEST_F(ZRVK32PROLargeSensor, FPGAVersionOfEachBank) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K32PRO.type, "0123"));
    for (uint8_t i = 0; i < 4; ++i) {
        ASSERT_EQ(SetZORVEXWriteFPGA(h, 0, uint8_t(200 + i), uint8_t(0x10 + i)), 0u);
        ASSERT_EQ(SetZORVEXWriteFPGA(h, 1, uint8_t(200 + i), uint8_t(0x20 + i)), 0u);
    }
    const std::vector<uint8_t> banks[] = {{0x10, 0x11, 0x12, 0x13}, {0x20, 0x21, 0x22, 0x23}};
    for (uint8_t bank = 0; bank < 2; ++bank) {
        uint8_t version[4] = {};
        EXPECT_EQ(GetZORVEXFPGAVersion(h, bank, version), 0u);
        EXPECT_EQ(std::vector<uint8_t>(version, version + 4), banks[bank]) << int(bank);
    }
    uint8_t version[4] = {1, 1, 1, 1};
    EXPECT_EQ(GetZORVEXFPGAVersion(h, 2, version), ZORVEX_ERROR);
    EXPECT_EQ(std::vector<uint8_t>(version, version + 4), std::vector<uint8_t>(4, 0));
}

// Single 16-bit frames in both read modes, at 1 x 1 and 2 x 2, put back
// from the 16 lanes; the frame counter lands where its arrival bytes go.
TEST_F(ZRVK32PROLargeSensor, SingleFramesInBothReadModes) {
    struct Case {
        uint32_t mode, bin;
        Region r;
    };
    for (const Case& c : {Case{0, 1, {2040, 0, 300, 3}}, Case{0, 2, {900, 300, 100, 40}},
                          Case{1, 1, {0, 0, 2048, 4}}, Case{1, 2, {3, 500, 60, 30}}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " bin " << c.bin);
        ASSERT_NO_FATAL_FAILURE(openInMode(c.mode, ZORVEX_STREAM_SINGLE));
        ASSERT_NO_FATAL_FAILURE(setUp(16, c.bin, c.r));
        Picture p;
        ASSERT_EQ(single(&p), 0u);
        // The counter's two samples: the block's arrival samples 0 and 1.
        const uint32_t width = c.mode == 0 ? 4096 : 2048;
        const auto counter = [&](uint32_t i, uint32_t j) {
            const uint64_t at = uint64_t(c.r.y + j) * width + c.r.x + i;
            return c.bin == 1 && at < K32_BLOCK && arrivalOf(uint32_t(at)) < 2;
        };
        expectSensor(p, c.bin, c.r.x * c.bin, c.r.y * c.bin, counter);
        TearDown();
        SetUp();
    }
}

// With GPS on, live pictures of either read mode start with the header the
// camera sent (the GPS unit's number of the frame, not the counter); its
// arrival bytes are
// missing from the image where the lanes put them.
TEST_F(ZRVK32PROLargeSensor, GpsHeaderInBothReadModes) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(openInMode(mode, ZORVEX_STREAM_LIVE));
        ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
        const uint32_t width = mode == 0 ? 4096 : 2048;
        const Region r{0, 0, width, 4};
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 50000), 0u);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        const auto header = [&](uint32_t i, uint32_t j) {
            const uint32_t at = j * width + i;
            return at < K32_BLOCK && (at < K32_GPS_BYTES || arrivalOf(at) < K32_GPS_AT + K32_GPS_BYTES);
        };
        const int64_t n = expectSensor(p, 1, 0, 0, header);
        ASSERT_GE(n, 0);
        const uint8_t* b = p.data.data();
        EXPECT_EQ(uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3], sim::GpsHeader::kUnitFirstSequence + uint32_t(n));
        EXPECT_EQ(StopZORVEXLive(h), 0u);
        TearDown();
        SetUp();
    }
}

// Live 8-bit frames of a region: a gain, a depth and a window change while
// the video runs reach the first frame that follows.
TEST_F(ZRVK32PROLargeSensor, LiveRegionGainDepthAndWindow) {
    liveRegionGainDepthAndWindow(K32PRO, 50000, {1000, 700, 64, 20}, {3000, 1500, 96, 10});
}

// The read goes 30 blocks past the DDR level on purpose: against an empty
// DDR they end at once (the clock at its own rate), and the frame is whole.
TEST_F(ZRVK32PROLargeSensor, ReadsPastTheLevelEndPromptly) {
    ASSERT_NO_FATAL_FAILURE(openInMode(0, ZORVEX_STREAM_SINGLE));
    const Region r{100, 2000, 200, 48};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    const double start = platform::clock::nowMs();
    Picture p;
    ASSERT_EQ(single(&p, 1), 0u);
    EXPECT_LT(platform::clock::nowMs() - start, 5000);
    expectSensor(p, 1, r.x, r.y);
}

}  // namespace
