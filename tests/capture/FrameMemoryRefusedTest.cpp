// Frame memory the host cannot give, one model of every family and bus,
// driven through the C API alone. An init refused its frame buffers answers
// ZORVEX_ERROR, and so do the starts and reads after it; a start whose
// stream cannot have its buffers (the frame assembly buffer, a PCIe card's
// block FIFO) answers ZORVEX_ERROR rather than a stream that brings no
// frame, while a start that takes no stream is not refused. The reads after
// a refusal answer ZORVEX_ERROR at once, and once the memory is there the
// init and the starts work. The memory is refused by a test's limit on what
// is held, or by the host's figures: a host with memory in plenty but none
// of it to give now.
#include <memory>

#include "platform/FrameMemoryLimit.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/HostMemoryFiles.h"

namespace {

struct MemoryFamily {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    bool singleStreamed;  // single frames come through the stream reader
    bool liveVideo;
};

void PrintTo(const MemoryFamily& f, std::ostream* os) { *os << f.name; }

const MemoryFamily MEMORY_FAMILIES[] = {
    {"Usb3Sensor", 4001, true, true},         {"Usb3DdrCooled", 4023, true, true},
    {"CooledLargeSensor", 4071, false, true}, {"PcieLargeSensor", 1712899587, false, true},
    {"Usb2", 3002, true, true},               {"StreamedCcd", 890, true, false},
    {"OlderCcd", 895, false, false},
};

// A read that fails at once answers long before this limit, on a loaded
// machine too.
constexpr uint32_t READ_LIMIT_MS = 10000;

bool startedSingle(uint32_t result) { return result == 0 || result == ZORVEX_READ_DIRECTLY; }

enum class Refusal { TestLimit, HostHasNoneNow };

class FrameMemoryRefusedThreaded : public test::CameraApiFixture, public ::testing::WithParamInterface<MemoryFamily> {
protected:
    void TearDown() override {
        platform::memory::setLimit(SIZE_MAX);
        host.reset();
        test::CameraApiFixture::TearDown();
    }

    const MemoryFamily& row() const { return GetParam(); }

    // From now on no frame memory past what is held.
    void refuseMemory(Refusal by = Refusal::TestLimit) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        frameBuffer();
        ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, READ_LIMIT_MS), 0u);
        if (by == Refusal::TestLimit) {
            platform::memory::setLimit(platform::memory::held());
            return;
        }
        // A terabyte in all, nothing available and no swap.
        host = std::make_unique<test::HostMemoryFiles>();
        host->write("proc/meminfo", test::HostMemoryFiles::meminfo(uint64_t{1} << 20, 0));
        host->use();
    }

    void giveMemory() {
        platform::memory::setLimit(SIZE_MAX);
        host.reset();
        ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 0), 0u);
    }

    void initWithoutFrameBuffers(Refusal by) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row().type));
        ASSERT_NO_FATAL_FAILURE(refuseMemory(by));
        EXPECT_EQ(InitZORVEX(h), ZORVEX_ERROR);
        ASSERT_NO_FATAL_FAILURE(startWithout(true));
        ASSERT_NO_FATAL_FAILURE(giveMemory());
        EXPECT_EQ(InitZORVEX(h), 0u);
        ASSERT_NO_FATAL_FAILURE(startWith());
    }

    // No frame, at once rather than at the read's limit.
    void expectNoFrame(bool live) {
        uint8_t* buffer = frameBuffer();
        uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
        const uint32_t asked = timeGetTime();
        EXPECT_EQ(live ? GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer)
                       : GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer),
                  ZORVEX_ERROR);
        EXPECT_LT(timeGetTime() - asked, READ_LIMIT_MS) << "the read waited for its time limit";
    }

    // The starts, refused or not as the row says, with a read after each.
    void startWithout(bool singleRefused) {
        const uint32_t single = ExpZORVEXSingleFrame(h);
        if (singleRefused) {
            EXPECT_EQ(single, ZORVEX_ERROR);
            ASSERT_NO_FATAL_FAILURE(expectNoFrame(false));
        } else {
            EXPECT_TRUE(startedSingle(single)) << single;
        }
        CancelZORVEXExposingAndReadout(h);
        if (row().liveVideo) {
            EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
            ASSERT_NO_FATAL_FAILURE(expectNoFrame(true));
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
    }

    void startWith() {
        if (row().liveVideo) {
            EXPECT_EQ(BeginZORVEXLive(h), 0u);
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
        EXPECT_TRUE(startedSingle(exposeSingle()));
    }

    std::unique_ptr<test::HostMemoryFiles> host;
};

TEST_P(FrameMemoryRefusedThreaded, InitWithoutFrameBuffersFailsTheFrameCalls) {
    initWithoutFrameBuffers(Refusal::TestLimit);
}

TEST_P(FrameMemoryRefusedThreaded, InitWithoutTheHostsMemoryNowFailsTheFrameCalls) {
    initWithoutFrameBuffers(Refusal::HostHasNoneNow);
}

TEST_P(FrameMemoryRefusedThreaded, StartsFailWhileTheStreamHasNoBuffers) {
    ASSERT_NO_FATAL_FAILURE(open(row().type));
    ASSERT_NO_FATAL_FAILURE(refuseMemory());
    ASSERT_NO_FATAL_FAILURE(startWithout(row().singleStreamed));
    ASSERT_NO_FATAL_FAILURE(giveMemory());
    ASSERT_NO_FATAL_FAILURE(startWith());
}

std::string memoryFamilyName(const ::testing::TestParamInfo<MemoryFamily>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Families, FrameMemoryRefusedThreaded, ::testing::ValuesIn(MEMORY_FAMILIES), memoryFamilyName);

}  // namespace
