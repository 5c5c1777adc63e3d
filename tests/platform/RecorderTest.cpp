#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "platform/win32.h"

namespace rec = platform::recorder;

namespace {

TEST(Recorder, DebugOutputIsKeptOnlyWhileCapturing) {
    OutputDebugStringA("before");
    rec::startDebugCapture();
    OutputDebugStringA("ZORVEX|ZORVEX|Open|one");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("two\n");
    rec::stopDebugCapture();
    OutputDebugStringA("after");
    EXPECT_EQ(rec::debugLines(), (std::vector<std::string>{"ZORVEX|ZORVEX|Open|one", "two\n"}));
    rec::startDebugCapture();  // starts afresh
    EXPECT_TRUE(rec::debugLines().empty());
    rec::stopDebugCapture();
}

TEST(Recorder, BeepIsRecordedAndBlocksForItsDuration) {
    platform::clock::setScale(20);
    rec::clearAll();
    DWORD before = timeGetTime();
    EXPECT_TRUE(Beep(4000, 100));
    EXPECT_GE(timeGetTime() - before, 100u);
    ASSERT_EQ(rec::beeps().size(), 1u);
    EXPECT_EQ(rec::beeps()[0].frequency, 4000u);
    EXPECT_EQ(rec::beeps()[0].duration, 100u);
}

TEST(Recorder, MessageBoxIsRecordedAndAnsweredAtOnce) {
    rec::clearAll();
    EXPECT_EQ(MessageBoxA(nullptr, "Descriptor error", "USB", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
    std::vector<rec::MessageBoxRecord> boxes = rec::messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Descriptor error");
    EXPECT_EQ(boxes[0].caption, "USB");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].caption, "Error");  // the Windows default caption
}

TEST(Recorder, ConsolePrintfFormatsPrintsAndRecords) {
    rec::clearAll();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConsolePrintf("fpga %d: %s\n", 2, "ok"), 11);
    EXPECT_EQ(ConsolePrintf("%s", ""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fpga 2: ok\n");
    EXPECT_EQ(rec::consoleLines(), (std::vector<std::string>{"fpga 2: ok\n", ""}));
    rec::clearAll();
    EXPECT_TRUE(rec::consoleLines().empty());
}

TEST(Recorder, RecordingFromManyThreadsLosesNothing) {
    rec::clearAll();
    rec::startDebugCapture();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                OutputDebugStringA("line");
                MessageBoxA(nullptr, "m", "c", MB_OK);
                Beep(1, 0);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    rec::stopDebugCapture();
    EXPECT_EQ(rec::debugLines().size(), 800u);
    EXPECT_EQ(rec::messageBoxes().size(), 800u);
    EXPECT_EQ(rec::beeps().size(), 800u);
}

TEST(RecorderDeathTest, LogStderrCopiesDebugLinesEndingEachWithANewline) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the variable anew
    EXPECT_EXIT(
        {
            setenv("ZORVEX_LOG_STDERR", "1", 1);
            OutputDebugStringA("abc");
            OutputDebugStringA("def\n");
            OutputDebugStringA("ghi");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "abc\ndef\nghi\n");
    EXPECT_EXIT(
        {
            setenv("ZORVEX_LOG_STDERR", "0", 1);
            OutputDebugStringA("hidden");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

}  // namespace
