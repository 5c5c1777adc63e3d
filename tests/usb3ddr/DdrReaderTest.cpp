// The DDR frame reader against the simulated camera's DDR model: one single
// shot is exposed into the camera's DDR memory, read out in 80 KiB and 2 KiB
// blocks, found by its marker and left at the start of rawarray.
#include <cstring>
#include <thread>

#include "DdrFixture.h"
#include "tests/support/Wait.h"

namespace {

using namespace ddrtest;

using Camera = WindowCamera<ZRVG3COOLBASE>;

constexpr uint32_t SENSOR = 2048;  // the test class's sensor: rawarray holds 9.2 MB
constexpr uint8_t UNTOUCHED = 0xCD;
constexpr uint8_t EXTRA = 0xA5;    // the simulated camera's extra image bytes
constexpr uint32_t BLOCK = 81920;
constexpr uint32_t SHORT_EXPOSURE_VMAX = 1000;  // 1000 x 750 counts of 1/75 us: 10 ms
constexpr uint32_t HMAX = 750;

struct Reader {
    uint32_t x, y, frames;
    int32_t kp1, kp2;
    uint32_t frameEnd;
};

// Where the shot's last frame is expected in rawarray, and what else holds.
struct Expect {
    uint32_t result = 0;
    int64_t frameAt = 0;  // -1: no frame expected
    std::vector<uint32_t> reads = {};  // bytes of each bulk read, when checked
    std::vector<std::string> lines = {};
    std::vector<std::string> absent = {};
    // A range of rawarray that holds one byte value.
    struct Fill {
        uint64_t from, to;
        uint8_t value;
    };
    std::vector<Fill> fills = {};
    bool drained = true;     // the DDR is empty after the read
    size_t mostReads = 0;    // when not 0: at most this many bulk reads
};

struct Row {
    const char* name;
    uint32_t framesPerShot;
    sim::Usb3Camera::DdrFaults faults;
    uint32_t width, height;  // the camera's window
    uint32_t vmax;           // exposure: vmax x 750 counts of 1/75 us
    Reader read;
    Expect expect;
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

sim::Usb3Camera::DdrFaults markerBefore(uint32_t bytes) {
    sim::Usb3Camera::DdrFaults f;
    f.markerBefore = bytes;
    return f;
}

sim::Usb3Camera::DdrFaults noMarker() {
    sim::Usb3Camera::DdrFaults f;
    f.noMarker = true;
    return f;
}

sim::Usb3Camera::DdrFaults extraBytes(uint32_t bytes) {
    sim::Usb3Camera::DdrFaults f;
    f.extraBytes = bytes;
    return f;
}

sim::Usb3Camera::DdrFaults levelCap(int64_t cap) {
    sim::Usb3Camera::DdrFaults f;
    f.levelCap = cap;
    return f;
}

sim::Usb3Camera::DdrFaults levelFixed(int64_t level) {
    sim::Usb3Camera::DdrFaults f;
    f.levelFixed = level;
    return f;
}

// Bulk reads that fill rawarray: main blocks with one marker block, the
// second cycle's block, then tail blocks.
constexpr size_t BUFFER_BYTES = size_t(SENSOR + 100) * (SENSOR + 100) * 2;
constexpr size_t BUFFER_READS = BUFFER_BYTES / BLOCK + 2 + BUFFER_BYTES / 2048 + 1;

const std::string READER = "ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| ";
const std::string NO_HEAD = READER +
                            "Image Head Detector: No image head found, now try to do global search for rawarray to "
                            "seek image head";

// A 256 x 100 frame of 16-bit samples (51,200 bytes) makes a record of two
// blocks: the marker block and one with the frame and its padding.
const Row ROWS[] = {
    {"MarkerAtBlockEnd", 1, {}, 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 1, 1, 1, 0},
     {0, 0, {BLOCK, BLOCK}, {READER + "start_position  81919", READER + "ApproxDDR_Target:10"}, {NO_HEAD}}},
    // The marker 1,000 bytes before its block's end: the search finds it
    // and moves what follows to the front.
    {"MarkerInsideBlock", 1, markerBefore(1000), 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 1, 1, 1, 0},
     {0, 0, {BLOCK, BLOCK}, {NO_HEAD, READER + "Image Head Detecto: Find image head position = 80916",
       READER + "Image Head Detecto: Successfully recovered copy data | start 80920 length 82920"}}},
    {"NoMarker", 1, noMarker(), 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 1, 1, 1, 0},
     {0, BLOCK, {BLOCK, BLOCK}, {NO_HEAD}, {READER + "Image Head Detecto: Find image head position"}}},
    // Both records of a two-frame shot: the second marker restarts the frame.
    {"TwoFrameShotKeepsTheLast", 2, {}, 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 2, 1, 1, 0},
     {0, 0, {BLOCK, BLOCK, BLOCK, BLOCK}, {READER + "start_position  81919", READER + "start_position  163839"}}},
    // The first record is 54 blocks after its marker (a 4 MiB frame and
    // 160 KiB of extra bytes), so the second marker ends at 4,505,599:
    // the frame restarts without clearing and the first record's extra
    // bytes past the second record stay.
    {"FrameEndKeepsAFrameFromLateMarker", 2, extraBytes(2 * BLOCK), 2048, 1024, SHORT_EXPOSURE_VMAX,
     {2048, 1064, 1, 1, 1, 1},
     {0, 0, {}, {READER + "start_position  81919", READER + "start_position  4505599"}, {},
      {{4194304, 4259840, 0}, {4259840, 4358144, EXTRA}}}},
    // The same with small records: the second marker ends at 327,679 and
    // clears the reader's frame (256 x 800 samples) once more.
    {"FrameEndClearsFromEarlyMarker", 2, extraBytes(2 * BLOCK), 256, 100, SHORT_EXPOSURE_VMAX,
     {256, 800, 1, 1, 1, 1},
     {0, 0, std::vector<uint32_t>(6, BLOCK), {READER + "start_position  327679"}, {},
      {{51200, 409600, 0}, {409600, 409600 + 4096, UNTOUCHED}}}},
    // 30 tail blocks more than the empty DDR holds: each ends at once empty.
    {"NegativeKP2ReadsEmptyTailBlocks", 1, {}, 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 1, 1, -30, 0},
     {0, 0, [] {
          std::vector<uint32_t> r{BLOCK, BLOCK};
          r.resize(32, 0);
          return r;
      }(), {READER + "Read Cycle 3 Number 30"}}},
    // 10 MiB of extra image bytes do not fit rawarray: reading stops when it
    // is full, and the rest stays in the DDR.
    {"RecordLongerThanTheBuffer", 1, extraBytes(10 << 20), 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 1, 1, 1, 0},
     {0, 0, {}, {READER + "block of 81920 bytes past the buffer dropped"}, {}, {}, false, BUFFER_READS}},
    // A level of FF FF FF at unit 2048 would be 419,429 main and 16,777,214
    // tail blocks: no more are read than rawarray takes.
    {"LevelFFFFFFReadsNoMoreThanTheBuffer", 1, levelFixed(0xFFFFFF), 256, 100, SHORT_EXPOSURE_VMAX,
     {256, 100, 1, 1, 1, 0}, {0, 0, {}, {READER + "Read Cycle 1 Number 113"}, {}, {}, false, BUFFER_READS}},
    {"LevelBelowTheTargetUntilTheDeadline", 1, levelCap(5), 256, 100, SHORT_EXPOSURE_VMAX, {256, 100, 1, 1, 1, 0},
     {ZORVEX_ERROR, -1, {},
      {READER + "DDR level below the target at the deadline, no transfer"}, {"ZORVEX|ZRVG3BASE| Get Image Success"}}},
};

class DdrReader : public DdrTest, public ::testing::WithParamInterface<Row> {
protected:
    // The camera buffers single shots; one shot of the row's window starts.
    void shoot(Camera* cam, const Row& row) {
        void* h = handle();
        cam->flagquit = 0;
        simcam->setDdrFaults(row.faults);
        cam->EnableFPGADDR(h);
        cam->SetFPGASingleMode(h);
        ASSERT_EQ(cam->SetChipResolution(h, 0, 0, row.width, row.height), 0u);
        cam->SetFPGAVMAX(h, row.vmax);
        cam->SetFPGAHMAX(h, HMAX);
        cam->StopFPGARun(h);
        cam->StartFPGARun(h);
    }

    uint32_t read(Camera* cam, const Reader& r) {
        return cam->ReadImageInDDR_Tarvos(handle(), r.x, r.y, 16, r.frames, r.kp1, r.kp2, 2048, r.frameEnd, nullptr, 0);
    }
};

TEST_P(DdrReader, ReadsTheShotOutOfTheDDR) {
    const Row& row = GetParam();
    sim::FpgaWindowSettings settings;
    settings.ddr.framesPerShot = row.framesPerShot;
    Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR), settings);
    // The deadline row waits 2 s; the others have the whole default minute.
    cam->singleframetimeout = row.expect.result == 0 ? 0 : 2000;
    const uint64_t capacity = cam->GetChipMemoryLength();
    std::memset(cam->rawarray, UNTOUCHED, capacity);
    ASSERT_NO_FATAL_FAILURE(shoot(cam, row));
    driver->log().clear();

    EXPECT_EQ(read(cam, row.read), row.expect.result);

    const Expect& e = row.expect;
    if (e.frameAt >= 0) {
        ASSERT_EQ(simcam->shotsTaken(), 1u);
        const uint32_t last = simcam->framesMade() - 1;
        EXPECT_TRUE(holdsFrame(cam->rawarray + e.frameAt, row.width, row.height, last));
        if (e.drained) {
            EXPECT_EQ(simcam->ddrLevel(), 0u) << "the DDR is drained";
        }
    }
    if (!e.reads.empty()) {
        EXPECT_EQ(bulkReads(), e.reads);
    }
    if (e.mostReads != 0) {
        EXPECT_LE(driver->log().entries(sim::LogEntry::Kind::BulkIn).size(), e.mostReads);
    }
    for (const Expect::Fill& f : e.fills) {
        for (uint64_t i = f.from; i < f.to; ++i) {
            ASSERT_EQ(cam->rawarray[i], f.value) << "rawarray byte " << i;
        }
    }
    for (const std::string& line : e.lines) EXPECT_TRUE(log.hasLine(line)) << line;
    for (const std::string& text : e.absent) EXPECT_FALSE(log.contains(text)) << text;

    // The level was polled, the run stopped after the read (or at the
    // deadline) and the firmware version read at the end of a read.
    const std::vector<sim::LogEntry> polls = driver->log().controls(0xBC);
    ASSERT_FALSE(polls.empty());
    for (const sim::LogEntry& p : polls) EXPECT_EQ(p.index, 4);
    const auto writes = fpgaWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (std::pair<uint16_t, uint16_t>{35, 0}));
    EXPECT_EQ(simcam->registers().fpga[35], 0);
    const std::vector<sim::LogEntry> version = driver->log().controls(0xC2);
    if (e.result == 0) {
        ASSERT_EQ(version.size(), 1u);
        EXPECT_EQ(version[0].length, 10);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE| ReadImageInDDR_Tarvos|.........FW Version: 24 3 15"));
    } else {
        EXPECT_TRUE(version.empty());
        EXPECT_TRUE(bulkReads().empty()) << "no transfer after the deadline";
    }
    EXPECT_EQ(cam->exposurestate.load(), 4);
}

INSTANTIATE_TEST_SUITE_P(Rows, DdrReader, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A cancel while the level is awaited ends the wait at once with no frame;
// no bulk transfer is started, and the camera's run is stopped.
TEST_F(DdrTest, CancelDuringTheLevelWaitEndsTheRead) {
    Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR));
    void* h = handle();
    cam->flagquit = 0;
    cam->EnableFPGADDR(h);
    cam->SetFPGASingleMode(h);
    ASSERT_EQ(cam->SetChipResolution(h, 0, 0, 256, 100), 0u);
    cam->SetFPGAVMAX(h, 60000);  // 60 s
    cam->SetFPGAHMAX(h, 75000);
    cam->StartFPGARun(h);
    std::thread canceller([&] {
        ASSERT_TRUE(eventually([&] { return driver->log().controls(0xBC).size() >= 2; }));
        cam->CancelExposing(h);
    });
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(h, 256, 100, 16, 1, 1, 1, 2048, 0, nullptr, 0), ZORVEX_ERROR);
    canceller.join();
    EXPECT_EQ(simcam->shotsTaken(), 0u) << "ended long before the exposure";
    EXPECT_EQ(bulkReads(), std::vector<uint32_t>{});
    EXPECT_EQ(fpgaWrites().back(), (std::pair<uint16_t, uint16_t>{35, 0}));
}

// One 2048 x 1024 shot of 16-bit samples (4 MiB) waiting in the DDR.
class DdrShot : public DdrTest {
protected:
    void shootFourMiB(Camera** out) {
        Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR));
        void* h = handle();
        cam->flagquit = 0;
        cam->EnableFPGADDR(h);
        cam->SetFPGASingleMode(h);
        ASSERT_EQ(cam->SetChipResolution(h, 0, 0, 2048, 1024), 0u);
        cam->SetFPGAVMAX(h, SHORT_EXPOSURE_VMAX);
        cam->SetFPGAHMAX(h, HMAX);
        cam->StartFPGARun(h);
        ASSERT_TRUE(eventually([&] { return simcam->ddrLevel() > 0; })) << "the shot is in the DDR";
        *out = cam;
    }
};

// A cancel during a transfer wakes its wait: reading stops there, without
// a retry and without counting an empty block.
TEST_F(DdrShot, CancelDuringATransferStopsReading) {
    Camera* cam = nullptr;
    ASSERT_NO_FATAL_FAILURE(shootFourMiB(&cam));
    void* h = handle();
    driver->faults().holdBulk(0x81);
    std::thread canceller([&] {
        ASSERT_TRUE(eventually([&] { return driver->pendingTransfers(0x81) == 1 && cam->exposurestate == 3; }));
        cam->CancelExposing(h);
    });
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(h, 2048, 1024, 16, 1, 1, 1, 2048, 0, nullptr, 0), 0u);
    canceller.join();
    EXPECT_EQ(log.count("readusb failure"), 1u);
    EXPECT_TRUE(bulkReads().empty());
    EXPECT_GT(simcam->ddrLevel(), 0u) << "the rest stays in the DDR";
    EXPECT_EQ(fpgaWrites().back(), (std::pair<uint16_t, uint16_t>{35, 0}));
    EXPECT_EQ(cam->exposurestate.load(), 4);
}

// A transfer that fails in the middle of the frame comes back zero-filled,
// so the frame would hold a block of zeros and the rest one block early:
// the read goes on and drains the DDR, but answers no frame. Asking again
// finds no leftover to take for one.
TEST_F(DdrShot, LostBlockFailsTheRead) {
    Camera* cam = nullptr;
    ASSERT_NO_FATAL_FAILURE(shootFourMiB(&cam));
    void* h = handle();
    cam->camtime = 0;
    cam->singleframetimeout = 5000;  // room for a starved process to drain the DDR
    driver->faults().failBulk(0x81, 1, 0xC0000004u, 2);  // the third block
    driver->log().clear();

    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(h, 2048, 1024, 16, 1, 1, 1, 2048, 0, nullptr, 0), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine(READER + "a block was lost in the transfer, no frame"));
    EXPECT_FALSE(log.hasLine("ZORVEX|ZRVG3BASE| Get Image Success"));
    EXPECT_GT(bulkReads().size(), 40u) << "the DDR is drained";
    EXPECT_EQ(fpgaWrites().back(), (std::pair<uint16_t, uint16_t>{35, 0}));
    EXPECT_EQ(cam->exposurestate.load(), 4);

    log.clear();
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(h, 2048, 1024, 16, 1, 1, 1, 2048, 0, nullptr, 0), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine(READER + "DDR level below the target at the deadline, no transfer"));
}

// A camera that reports a full DDR and then never completes a transfer: each
// block waits out the transfer time-out, and the read ends at the deadline
// instead of going on block after block (a cancel after a minute stops a
// read that would not).
TEST_F(DdrTest, DeadlineHoldsDuringTheTransfer) {
    Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR));
    void* h = handle();
    cam->flagquit = 0;
    cam->singleframetimeout = 1000;
    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0xFFFFFF;
    simcam->setDdrFaults(faults);
    cam->EnableFPGADDR(h);
    cam->SetFPGASingleMode(h);
    ASSERT_EQ(cam->SetChipResolution(h, 0, 0, 256, 100), 0u);
    driver->faults().holdBulk(0x81, 1 << 30);
    // The deadline and one transfer's 10 s leave 19 s to the bound below: a
    // starved process keeps them at this speed.
    platform::clock::setScale(test::scaleKeeping(30000 - 1000 - 10000));
    const double start = platform::clock::nowMs();
    std::thread watchdog([&] {
        eventually([&] { return platform::clock::nowMs() - start > 60000; });
        cam->CancelExposing(h);
    });
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(h, 256, 100, 16, 1, 1, 1, 2048, 0, nullptr, 0), ZORVEX_ERROR);
    const double tookMs = platform::clock::nowMs() - start;
    watchdog.join();
    EXPECT_LT(tookMs, 30000) << "one transfer time-out past the deadline at most";
    EXPECT_TRUE(log.hasLine(READER + "deadline passed during the transfer, reading stops"));
    EXPECT_EQ(fpgaWrites().back(), (std::pair<uint16_t, uint16_t>{35, 0}));
    EXPECT_EQ(cam->exposurestate.load(), 4);
}

// The level target from the frame size, and the poll period it sets.
TEST_F(DdrTest, TargetLevelFromTheFrame) {
    Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR));
    cydev[RECORD].ioType = ZORVEX_USBTYPE_WINUSB;  // no transfer: only the target is worked out
    struct Case {
        uint32_t x, y, bits, frames;
        const char* approx;
        const char* target;
    };
    const Case cases[] = {
        {3056, 2048, 16, 1, "ApporxDDR 6112", "ApproxDDR_Target:6012"},
        {110, 1024, 16, 1, "ApporxDDR 110", "ApproxDDR_Target:10"},
        {111, 1024, 16, 1, "ApporxDDR 111", "ApproxDDR_Target:11"},
        {111, 512, 16, 2, "ApporxDDR 111", "ApproxDDR_Target:11"},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(cam->ReadImageInDDR_Tarvos(handle(), c.x, c.y, c.bits, c.frames, 1, 1, 2048, 0, nullptr, 0), 0u);
        EXPECT_TRUE(log.hasLine(READER + c.approx)) << c.approx;
        EXPECT_TRUE(log.hasLine(READER + c.target)) << c.target;
    }
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(handle(), 256, 100, 16, 1, 1, 1, 0, 0, nullptr, 0), ZORVEX_ERROR)
        << "a DDR unit of 0";
}

TEST_F(DdrTest, LevelIsPolledEvery300MsForALargeTarget) {
    Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR));
    cam->singleframetimeout = 1500;
    cam->flagquit = 0;
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(handle(), 3056, 2048, 16, 1, 1, 1, 2048, 0, nullptr, 0), ZORVEX_ERROR);
    const std::vector<sim::LogEntry> polls = driver->log().controls(0xBC);
    ASSERT_GE(polls.size(), 3u);
    for (size_t i = 2; i < polls.size(); ++i) EXPECT_GE(polls[i].timeMs - polls[i - 1].timeMs, 299.0);
}

// Only the CyUSB and PCIe transports read; any other answers at once.
TEST_F(DdrTest, OtherTransportsReturnWithoutARequest) {
    Camera* cam = plug(std::make_unique<Camera>(SENSOR, SENSOR));
    for (int32_t transport : {0, 2, 3, 4, 6}) {
        cydev[RECORD].ioType = transport;
        EXPECT_EQ(cam->ReadImageInDDR_Tarvos(handle(), 256, 100, 16, 1, 1, 1, 2048, 0, nullptr, 0), 0u);
    }
    int stranger = 0;
    EXPECT_EQ(cam->ReadImageInDDR_Tarvos(&stranger, 256, 100, 16, 1, 1, 1, 2048, 0, nullptr, 0), 0u);
    EXPECT_TRUE(driver->log().entries().empty());
}

}  // namespace
