// The USB frame parser fed directly with the transfers of generated runs,
// one table row per stream format family and image offset; the test plays
// the record's I/O thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StreamTestUtil.h"
#include "core/FrameMemory.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace streamtest;

constexpr uint32_t kParserIndex = 0;
constexpr uint32_t kWidth = 1000, kHeight = 600;  // three transfers per frame
constexpr uint8_t kParserTemperature = 0x2B;


struct Row {
    const char* name;
    uint16_t product;
    bool aa;
    bool padded;    // formats 200..299
    uint32_t lead;  // bytes before the image: the queued image starts at run[4]
};

const Row kRows[] = {
    {"Ccd200", 0x1623, true, true, 0},         {"Ccd208", 0x9001, true, true, 0},
    {"Ccd299", 0x6953, true, true, 0},         {"Usb2_355", 0x0921, true, false, 0},
    {"Usb2_359", 0x0931, true, false, 0},      {"Ee900", 0xC175, false, false, 4},
    {"Ee910", 0xC179, false, false, 4},        {"Ee931", 0x0186, false, false, 4},
    {"Ee920", 0xC225, false, false, 4},        {"Ee933Listed", 0x0205, false, false, 0},
    {"Ee933Other", 0xC269, false, false, 4},   {"Ee934Listed", 0x0463, false, false, 0},
    {"Ee934Other", 0xC291, false, false, 4},   {"Ee936", 0xC166, false, false, 0},
    {"Ee937C368", 0xC368, false, false, 0},    {"Ee937C295", 0xC295, false, false, 4},
    {"Ee938", 0xC184, false, false, 4},
};

sim::FrameFormat formatOf(const Row& row, uint32_t w = kWidth, uint32_t h = kHeight) {
    return row.aa ? sim::FrameFormat::aa(w, h, 16, row.padded, kParserTemperature) : sim::FrameFormat::ee(w, h, 16, row.lead);
}

class ParserTest : public ::testing::Test {
protected:
    void TearDown() override { clearRecord(kParserIndex); }

    // A CyUSB record of the product with a stream of the format's geometry
    // begun; `capacity` sets the assembly buffer (0: the camera sizes it).
    void start(uint16_t product, const sim::FrameFormat& f, uint64_t capacity = 0) {
        CYDEV& d = cydev[kParserIndex];
        d.handle = kHandle;
        d.vid = kVendor;
        d.pid = product;
        d.ioType = ZORVEX_USBTYPE_CYUSB;
        if (capacity == 0) {
            camera = std::make_unique<TestCamera>((f.width + 100) * (f.height + 100) * 2);
            d.qcam = camera.get();
        } else {
            d.rawData = NewFrameMemory(capacity);
            d.rawDataCapacity = capacity;
        }
        ASSERT_TRUE(d.imagequeue.Initialize(queueSizeFor(f.width, f.height)));
        ASSERT_EQ(InitAsyQCamLive(kHandle, int32_t(f.width), int32_t(f.height), int32_t(f.depth), 0), 0);
        ASSERT_EQ(size_t(d.frameLen.load()), f.frameLength());
        ASSERT_TRUE(BeginAsyQCamLive(kHandle));
    }

    // Every whole frame the queue gives now.
    std::vector<Bytes> drain() {
        std::vector<Bytes> frames;
        for (;;) {
            Bytes frame(size_t(cydev[kParserIndex].frameLen.load()));
            if (ReadAsyQCamLiveFrame(kHandle, frame.data()) != frame.size()) return frames;
            frames.push_back(std::move(frame));
        }
    }

    // A queued frame is run n's image: its pixels, then padding or (with a
    // lead) the ending block.
    void expectFrameOf(const Bytes& frame, const sim::FrameStream& stream, uint32_t n) {
        const sim::FrameFormat& f = stream.format();
        ASSERT_EQ(frame.size(), f.frameLength());
        const uint8_t* run = stream.run(n);
        EXPECT_EQ(0, std::memcmp(frame.data(), run + f.lead, frame.size())) << "run " << n;
        expectPixels(frame, f, n, f.frameLength() - f.lead);
        if (f.lead > 0) {
            EXPECT_EQ(Bytes(frame.end() - 4, frame.end()), (Bytes{0xEE, 0x11, 0xDD, 0x22}));
        }
    }

    // Run n of the stream, fed now, comes out as one frame.
    void expectRunIsTaken(const sim::FrameStream& stream, uint32_t n) {
        parse(kParserIndex, cut(stream, n));
        std::vector<Bytes> frames = drain();
        ASSERT_EQ(frames.size(), 1u) << "run " << n;
        expectFrameOf(frames[0], stream, n);
    }

    LauncherScope launcher{inertLauncher};
    std::unique_ptr<TestCamera> camera;
    test::LogCapture log;
};

class FormatRowTest : public ParserTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override { stream = std::make_unique<sim::FrameStream>(formatOf(GetParam()), 8); }

    // Feeds runs until the first frame arrives (the padded formats start
    // synchronised, the others use up their first run); answers the run
    // number of the next run to feed.
    uint32_t synchronise() {
        parse(kParserIndex, cut(*stream, 0));
        std::vector<Bytes> frames = drain();
        if (GetParam().padded) {
            EXPECT_EQ(frames.size(), 1u);
            if (!frames.empty()) expectFrameOf(frames[0], *stream, 0);
        } else {
            EXPECT_TRUE(frames.empty()) << "the first run only synchronises";
            EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), 0);
        }
        return 1;
    }

    std::unique_ptr<sim::FrameStream> stream;
};

TEST_P(FormatRowTest, StartThenEveryRunIsOneFrameAtItsOffset) {
    start(GetParam().product, stream->format());
    EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), GetParam().padded ? 0 : -1);
    for (uint32_t n = synchronise(); n < 4; ++n) {
        expectRunIsTaken(*stream, n);
        EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), 0);
    }
    if (GetParam().aa) {
        EXPECT_EQ(cydev[kParserIndex].sensortemp.load(), kParserTemperature);
    }
    EXPECT_EQ(log.count("put image data to imagequeue"), GetParam().padded ? 4u : 3u);
    EXPECT_FALSE(log.contains("loser"));
}

TEST_P(FormatRowTest, ShortRunIsDroppedSilentlyAndTheNextIsTaken) {
    start(GetParam().product, stream->format());
    uint32_t n = synchronise();
    std::vector<Bytes> transfers = cut(*stream, n);
    transfers.erase(transfers.begin() + 1);  // a lost transfer
    parse(kParserIndex, transfers);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), 0);
    expectRunIsTaken(*stream, n + 1);
    EXPECT_FALSE(log.contains("loser"));
}

TEST_P(FormatRowTest, LongRunIsAParseErrorAndTheNextIsTaken) {
    start(GetParam().product, stream->format(), stream->format().runLength() + 4096);
    uint32_t n = synchronise();
    std::vector<Bytes> transfers = cut(*stream, n);
    // The run's last transfer brings 1000 bytes too many.
    transfers.back().insert(transfers.back().begin(), 1000, 0x33);
    parse(kParserIndex, transfers);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(log.count("ZORVEXRD|CMOSDLL|QCamImageParsing|parse error loser\n"), 1u);
    EXPECT_TRUE(log.contains("ZORVEXRD|CMOSDLL|QCamImageParsing|ERROR:RawDataLen "));
    expectRunIsTaken(*stream, n + 1);
}

TEST_P(FormatRowTest, MissingSignatureLosesSyncUntilTheNextSignature) {
    start(GetParam().product, stream->format());
    uint32_t n = synchronise();
    std::vector<Bytes> transfers = cut(*stream, n);
    Bytes& last = transfers.back();
    last[last.size() - stream->format().endingLength()] ^= 0xFF;  // the pattern's first byte
    parse(kParserIndex, transfers);
    EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), -1);
    EXPECT_EQ(log.count("ZORVEXRD|CMOSDLL|QCamImageParsing|no sigDetected loser\n"), 1u);
    // The next run's signature resynchronises; the run after it is a frame.
    parse(kParserIndex, cut(*stream, n + 1));
    EXPECT_TRUE(drain().empty());
    expectRunIsTaken(*stream, n + 2);
}

TEST_P(FormatRowTest, ThirdFrameIsDroppedWhileTwoAreQueued) {
    start(GetParam().product, stream->format());
    uint32_t n = synchronise();
    for (uint32_t k = 0; k < 3; ++k) parse(kParserIndex, cut(*stream, n + k));
    EXPECT_EQ(log.count("ZORVEXRD|CMOSDLL|QCamImageParsing|no imagequeue loser\n"), 1u);
    std::vector<Bytes> frames = drain();
    ASSERT_EQ(frames.size(), 2u);
    expectFrameOf(frames[0], *stream, n);
    expectFrameOf(frames[1], *stream, n + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatRowTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(ParserTest, RunThatFitsOneTransferIsTakenAtOnce) {
    sim::FrameStream stream(sim::FrameFormat::ee(320, 240, 16, 0), 2);
    ASSERT_LE(stream.format().runLength(), USB_TRANSFER_SIZE);
    start(0xC368, stream.format());
    expectRunIsTaken(stream, 0);
}

TEST_F(ParserTest, EightBitFramesKeepTheirPixels) {
    sim::FrameStream stream(sim::FrameFormat::ee(1200, 900, 8, 0), 2);
    start(0xC368, stream.format());
    parse(kParserIndex, cut(stream, 0));
    expectRunIsTaken(stream, 1);
}

// Lost sync lets transfers pile up past the frame's total; they must never
// be written past the assembly buffer.
TEST_F(ParserTest, AppendBeyondTheAssemblyBufferIsRefused) {
    sim::FrameStream stream(formatOf(kRows[0]), 4);  // format 200: three whole transfers and the ending
    const size_t total = stream.format().runLength();
    start(0x1623, stream.format(), total + 16);
    const Bytes noise(USB_TRANSFER_SIZE, 0x5A);
    for (int i = 0; i < 4; ++i) QCamImageParsing(kParserIndex, noise.data(), uint32_t(noise.size()));
    EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), -1);
    EXPECT_TRUE(log.contains("exceeds the buffer"));
    // The next signature resynchronises.
    QCamImageParsing(kParserIndex, cut(stream, 1).back().data(), 5);
    EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), 0);
    // A signature transfer that would not fit either: dropped, the next run is a frame.
    std::vector<Bytes> run = cut(stream, 2);
    parse(kParserIndex, {run[0], run[1], run[2]});
    Bytes endingAfterNoise = noise;
    std::memcpy(endingAfterNoise.data() + noise.size() - 5, run[3].data(), 5);
    QCamImageParsing(kParserIndex, endingAfterNoise.data(), uint32_t(endingAfterNoise.size()));
    EXPECT_EQ(log.count("exceeds the buffer"), 2u);
    EXPECT_EQ(cydev[kParserIndex].RawDataLen.load(), 0);
    EXPECT_TRUE(drain().empty());
    expectRunIsTaken(stream, 3);
}

TEST_F(ParserTest, ReadWithOneByteLessThanAFrameLeavesTheQueue) {
    sim::FrameStream stream(sim::FrameFormat::ee(320, 240, 16, 0), 1);
    start(0xC368, stream.format());
    CYDEV& d = cydev[kParserIndex];
    const uint32_t frameLen = uint32_t(d.frameLen.load());
    const Bytes image(stream.run(0), stream.run(0) + frameLen);
    ASSERT_EQ(d.imagequeue.Put(image.data(), frameLen - 1), frameLen - 1);
    Bytes out(frameLen, 0);
    EXPECT_EQ(ReadAsyQCamLiveFrame(kHandle, out.data()), 0xFFFFFFFFu);
    EXPECT_EQ(d.imagequeue.GetDataLen(), frameLen - 1);
    ASSERT_EQ(d.imagequeue.Put(image.data() + frameLen - 1, 1), 1u);
    EXPECT_EQ(ReadAsyQCamLiveFrame(kHandle, out.data()), frameLen);
    EXPECT_EQ(out, image);
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|ReadAsyQCamLiveFrame| END  SUCCESS"));
}

TEST_F(ParserTest, ReadAnswersNoFrameWhenNotLiveOrWithoutRecord) {
    sim::FrameStream stream(sim::FrameFormat::ee(320, 240, 16, 0), 1);
    start(0xC368, stream.format());
    parse(kParserIndex, cut(stream, 0));
    Bytes out(stream.format().frameLength());
    int other = 0;
    EXPECT_EQ(ReadAsyQCamLiveFrame(&other, out.data()), 0xFFFFFFFFu);
    EXPECT_EQ(ReadAsyQCamLiveFrame(kHandle, nullptr), 0xFFFFFFFFu);
    cydev[kParserIndex].Live = 0;
    EXPECT_EQ(ReadAsyQCamLiveFrame(kHandle, out.data()), 0xFFFFFFFFu);
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|ReadAsyQCamLiveFrame| cydev[index].Live=false"));
    EXPECT_EQ(cydev[kParserIndex].imagequeue.GetDataLen(), out.size());
}

TEST_F(ParserTest, QueueWithoutRoomForAWholeFrameDropsIt) {
    sim::FrameStream stream(sim::FrameFormat::ee(320, 240, 16, 0), 2);
    start(0xC368, stream.format());
    CYDEV& d = cydev[kParserIndex];
    // A ring of 256 KiB holds one 150 KiB frame but not two.
    ASSERT_TRUE(d.imagequeue.Initialize(0x40000));
    parse(kParserIndex, cut(stream, 0));
    parse(kParserIndex, cut(stream, 1));
    EXPECT_EQ(log.count("no imagequeue loser"), 1u);
    EXPECT_EQ(d.imagequeue.GetDataLen(), stream.format().frameLength());
}

}  // namespace
