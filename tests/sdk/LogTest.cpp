#include <gtest/gtest.h>
#include <atomic>

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "core/Log.h"
#include "tests/support/LogCapture.h"

namespace {

class Log : public ::testing::Test {
protected:
    void TearDown() override {
        SetZORVEXLogLevel(4);
        EnableZORVEXMessage(true);
        EnableZORVEXLogFile(false);
    }
};

TEST_F(Log, WritesTheFormattedLineAsIs) {
    test::LogCapture log;
    OutputDebugPrintf(4, "ZORVEX|%s|%s|value %d %x", "ZRVG3BASE", "GetLiveFrame", -3, 0xABu);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ZORVEX|ZRVG3BASE|GetLiveFrame|value -3 ab"});
}

TEST_F(Log, LevelFilterComparesUnsigned) {
    struct Case {
        int setLevel;  // -1 = leave the default
        uint32_t messageLevel;
        bool written;
    };
    const Case cases[] = {
        {-1, 4, true},           {-1, 5, false},          {-1, 0, true},
        {0, 0, true},            {0, 1, false},           {0, 4, false},
        {200, 200, true},        {200, 201, false},       {255, 0x80000000u, false},
        {255, 0xFFFFFFFFu, false}, {255, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "log level " << c.setLevel << " message level " << c.messageLevel);
        if (c.setLevel >= 0) SetZORVEXLogLevel(static_cast<uint8_t>(c.setLevel));
        test::LogCapture log;
        OutputDebugPrintf(c.messageLevel, "ZORVEX|TEST|filter|%u", c.messageLevel);
        EXPECT_EQ(log.lines().size(), c.written ? 1u : 0u);
    }
}

TEST_F(Log, SetLogLevelAnswersTheLevel) {
    EXPECT_EQ(zlog::level.load(), 4u);  // default
    EXPECT_EQ(SetZORVEXLogLevel(200), 200u);
    EXPECT_EQ(zlog::level.load(), 200u);
    EXPECT_EQ(SetZORVEXLogLevel(0), 0u);
}

TEST_F(Log, LongMessagesAreCutAt4095Characters) {
    const std::string text = "ZORVEX|TEST|long|" + std::string(5000 - 17, 'x') + "END";
    test::LogCapture log;
    OutputDebugPrintf(4, "%s", text.c_str());
    std::string exact(4095, 'y');
    OutputDebugPrintf(4, "%s", exact.c_str());
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], text.substr(0, 4095));
    EXPECT_EQ(lines[1], exact);
}

TEST_F(Log, MessageSwitchSuppressesOutputUntilSwitchedBackOn) {
    test::LogCapture log;
    EnableZORVEXMessage(false);
    OutputDebugPrintf(0, "ZORVEX|TEST|switch|off");
    EXPECT_TRUE(log.lines().empty());
    EnableZORVEXMessage(true);
    OutputDebugPrintf(0, "ZORVEX|TEST|switch|on");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ZORVEX|TEST|switch|on"});
}

std::set<std::string> directoryEntries(const std::string& path) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir)) names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

TEST_F(Log, LogFileFlagCreatesNoFile) {
    char pattern[] = "/tmp/zorvex-logfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    EnableZORVEXLogFile(true);
    EXPECT_EQ(zlog::fileFlag.load(), 1);
    OutputDebugPrintf(4, "ZORVEX|TEST|file|a line");
    EXPECT_EQ(directoryEntries("."), (std::set<std::string>{".", ".."}));
    ASSERT_EQ(chdir(previous), 0);
    rmdir(pattern);
}

TEST_F(Log, ConcurrentCallersWriteWholeLines) {
    SetZORVEXLogLevel(4);
    test::LogCapture log;
    constexpr int THREADS = 4, LINES = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < LINES; ++i) OutputDebugPrintf(4, "ZORVEX|TEST|thread|%d %d %s", t, i, "payload");
        });
    }
    for (std::thread& th : threads) th.join();
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(THREADS * LINES));
    std::set<std::string> expected;
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < LINES; ++i) expected.insert("ZORVEX|TEST|thread|" + std::to_string(t) + " " + std::to_string(i) + " payload");
    }
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

std::string systemTimeText() {
    SYSTEMTIME t{};
    GetSystemTime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

TEST_F(Log, TimeStampIsTheSystemTimeInOneStaticBuffer) {
    const std::string before = systemTimeText();
    const char* first = GetTimeStamp();
    const std::string stamp = first;
    const std::string after = systemTimeText();
    EXPECT_EQ(stamp.size(), 23u);
    const std::string shape = "####-##-##T##:##:##.###";  // # = digit
    for (size_t i = 0; i < stamp.size() && i < shape.size(); ++i) {
        if (shape[i] == '#') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
        } else {
            EXPECT_EQ(stamp[i], shape[i]) << stamp;
        }
    }
    // The text sorts like the time it shows.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(GetTimeStamp(), first);
}

// Another thread's stamps go to a buffer of their own: the text this thread
// reads is never rewritten under it.
TEST_F(Log, EachThreadsTimeStampIsItsOwnThreaded) {
    const char* mine = GetTimeStamp();
    std::atomic<const char*> theirs{nullptr};
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i) theirs = GetTimeStamp();
    });
    for (int i = 0; i < 1000; ++i) {
        const std::string stamp = GetTimeStamp();
        EXPECT_EQ(stamp.size(), 23u) << stamp;
    }
    other.join();
    EXPECT_NE(theirs.load(), mine);
    EXPECT_EQ(GetTimeStamp(), mine);
}

TEST_F(Log, SdkVersionIsFixedAndLoggedTwice) {
    test::LogCapture log;
    uint32_t year = 1, month = 1, day = 1, subday = 1;
    EXPECT_EQ(GetZORVEXSDKVersion(&year, &month, &day, &subday), 0u);
    EXPECT_EQ(year, 20u);
    EXPECT_EQ(month, 6u);
    EXPECT_EQ(day, 26u);
    EXPECT_EQ(subday, 0u);
    EXPECT_EQ(log.lines(), std::vector<std::string>(2, "ZORVEX|ZORVEX|GetZORVEXSDKVersion|20 6 26 0"));

    // Null pointers are skipped, the others still written.
    month = 99;
    EXPECT_EQ(GetZORVEXSDKVersion(nullptr, &month, nullptr, nullptr), 0u);
    EXPECT_EQ(month, 6u);
}

}  // namespace
