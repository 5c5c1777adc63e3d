// Streaming through the asynchronous reader: live start and stop, the
// cancels, the single exposure's direct read, and the disconnect.
#include "tests/zrvbase/CameraFixture.h"

namespace {

using namespace zrvbasetest;

using Streaming = CameraFixture;

// The stream request: vendor OUT 0xD0 without value and index, one byte 1.
void expectStreamRequests(const std::vector<sim::LogEntry>& sent, size_t count) {
    ASSERT_EQ(sent.size(), count);
    for (const sim::LogEntry& e : sent) {
        EXPECT_EQ(e.requestType, 0x40);
        EXPECT_EQ(e.value, 0);
        EXPECT_EQ(e.index, 0);
        EXPECT_EQ(e.data, zrvtest::Bytes{1});
    }
}

TEST_F(Streaming, SingleExposureReadsDirectlyUntilTheStreamWasStopped) {
    // Right after construction flagquit is 0: taken as a running stream.
    record().imagequeue.m_nIn = 80;
    record().imagequeue.m_nOut = 40;
    EXPECT_EQ(base->BeginSingleExposure(usb), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(record().imagequeue.GetDataLen(), 0u) << "the frame queue is emptied";
    EXPECT_EQ(record().imagequeue.m_nIn.load(), 80u) << "from the consumer's side";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY"));
    EXPECT_TRUE(controls(0xD0).empty());
    EXPECT_EQ(base->isasylive.load(), 0);
    EXPECT_EQ(record().Live.load(), 0) << "the reader was not started";

    EXPECT_EQ(base->StopLiveExposure(usb), 0u);
    EXPECT_EQ(base->flagquit.load(), 1);
    log.clear();
    EXPECT_EQ(base->BeginSingleExposure(usb), ZORVEX_READ_DIRECTLY);
    expectStreamRequests(controls(0xD0), 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|BeginSingleExposure|BeginLiveExposure"));
    EXPECT_EQ(base->flagquit.load(), 0);
    EXPECT_EQ(base->isasylive.load(), 1);
    EXPECT_EQ(record().Live.load(), 1);

    // Now running: the next one reads directly again without a request.
    EXPECT_EQ(base->BeginSingleExposure(usb), ZORVEX_READ_DIRECTLY);
    expectStreamRequests(controls(0xD0), 1);
}

// The same with the I/O thread running: the producer owns the put counter.
TEST_F(Streaming, SingleExposureLeavesARunningProducersCounter) {
    record().ioThreadRunning = 1;
    record().imagequeue.m_nIn = 80;
    record().imagequeue.m_nOut = 40;
    EXPECT_EQ(base->BeginSingleExposure(usb), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(record().imagequeue.GetDataLen(), 0u);
    EXPECT_EQ(record().imagequeue.m_nIn.load(), 80u);
    record().ioThreadRunning = 0;
}

TEST_F(Streaming, LiveStartStopAndCancels) {
    struct Stop {
        const char* name;
        uint32_t (ZRVBASE::*stop)(void*);
        std::vector<std::string> lines;
    };
    const Stop stops[] = {
        {"stop", &ZRVBASE::StopLiveExposure, {"ZORVEX|ZRVBASE|StopLiveExposure|StopLiveExposure"}},
        {"cancel",
         &ZRVBASE::CancelExposing,
         {"ZORVEX|ZRVBASE|CancelExposing|StopLiveExposure", "ZORVEX|ZRVBASE|CancelExposing|CancelExposing"}},
        {"cancel with readout",
         &ZRVBASE::CancelExposingAndReadout,
         {"ZORVEX|ZRVBASE|CancelExposingAndReadout|StopLiveExposure",
          "ZORVEX|ZRVBASE|CancelExposingAndReadout|CancelExposingAndReadout"}},
    };
    size_t starts = 0;
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.name);
        base->flagquit = 1;
        log.clear();
        EXPECT_EQ(base->BeginLiveExposure(usb), 0u);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|BeginLiveExposure|BeginLiveExposure"));
        expectStreamRequests(controls(0xD0), ++starts);
        EXPECT_EQ(base->flagquit.load(), 0);
        EXPECT_EQ(base->isasylive.load(), 1);
        EXPECT_EQ(record().Live.load(), 1);

        log.clear();
        EXPECT_EQ((base.get()->*s.stop)(usb), 0u);
        for (const std::string& line : s.lines) EXPECT_TRUE(log.hasLine(line)) << line;
        EXPECT_EQ(base->flagquit.load(), 1);
        EXPECT_EQ(base->isasylive.load(), 0);
        EXPECT_EQ(record().Live.load(), 0);
    }
}

TEST_F(Streaming, DisconnectStopsARunningReaderButKeepsTheFlags) {
    EXPECT_EQ(base->BeginLiveExposure(usb), 0u);
    ASSERT_EQ(record().Live.load(), 1);
    log.clear();
    EXPECT_EQ(base->DisConnectCamera(usb), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_EQ(base->isasylive.load(), 1);
    EXPECT_EQ(log.count("ZORVEX|ZRVBASE|DisConnectCamera|DisConnectCamera"), 2u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|closeCamera"));
}

TEST_F(Streaming, ConnectAndStreamMode) {
    void* field = nullptr;
    EXPECT_EQ(base->ConnectCamera(nullptr, &field), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|ConnectCamera"));
    EXPECT_FALSE(log.contains("PCIE"));
    base->usbtype = ZORVEX_USBTYPE_PCIE;
    EXPECT_EQ(base->ConnectCamera(nullptr, &field), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|ConnectCamera|PCIE"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|ConnectCamera|PCIE connected 0"));

    for (const auto& [mode, stored] : {std::pair<uint8_t, uint8_t>{1, 1}, {0, 0}, {2, 0}, {1, 1}, {255, 0}}) {
        EXPECT_EQ(base->SetStreamMode(usb, mode), 0u);
        EXPECT_EQ(base->streammode, stored) << int(mode);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetStreamMode|SetStreamMode " + std::to_string(mode)));
    }
}

}  // namespace
