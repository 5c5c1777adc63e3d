#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "TestDriver.h"
#include "platform/Clock.h"
#include "platform/Waits.h"

using platformtest::Background;

namespace {

HANDLE makeEvent(bool manual, bool initial) {
    HANDLE h = CreateEventA(nullptr, manual ? TRUE : FALSE, initial ? TRUE : FALSE, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
}

struct SingleCase {
    const char* name;
    bool manual;
    bool initial;
    bool setBeforeWaits;
    DWORD first;
    DWORD second;
};

TEST(EventsThreaded, StateAfterCreateAndSetTable) {
    const SingleCase cases[] = {
        {"manual, initially set", true, true, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto, initially set: consumed by the first wait", false, true, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual, initially clear", true, false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"auto, initially clear", false, false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual, set", true, false, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto, set with no waiter latches once", false, false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE h = makeEvent(c.manual, c.initial);
        if (c.setBeforeWaits) {
            EXPECT_TRUE(SetEvent(h));
            EXPECT_TRUE(SetEvent(h));  // a second set does not count twice
        }
        EXPECT_EQ(WaitForSingleObject(h, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(h, 0), c.second);
        EXPECT_TRUE(CloseHandle(h));
    }
}

TEST(EventsThreaded, ResetClearsAManualEvent) {
    HANDLE h = makeEvent(true, true);
    EXPECT_TRUE(ResetEvent(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    CloseHandle(h);
}

TEST(EventsThreaded, LatchedAutoSignalEndsTheNextLongWaitAtOnceAndOnlyOnce) {
    platform::clock::setScale(20);
    HANDLE h = makeEvent(false, false);
    SetEvent(h);
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    CloseHandle(h);
}

TEST(EventsThreaded, AutoResetSetReleasesOneWaiterAtATime) {
    platform::clock::setScale(20);
    HANDLE h = makeEvent(false, false);
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (WaitForSingleObject(h, 60000) == WAIT_OBJECT_0) ++released;
    };
    Background a(waiter), b(waiter);
    Sleep(100);  // let both block (if not, the signal latches: still one release)
    SetEvent(h);
    for (int i = 0; i < 20000 && released.load() == 0; ++i) Sleep(5);
    Sleep(200);
    EXPECT_EQ(released.load(), 1);
    SetEvent(h);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    CloseHandle(h);
}

TEST(EventsThreaded, WaitTimesOutOnThePlatformClock) {
    platform::clock::setScale(10);
    HANDLE h = makeEvent(true, false);
    DWORD before = timeGetTime();
    EXPECT_EQ(WaitForSingleObject(h, 300), WAIT_TIMEOUT);
    EXPECT_GE(timeGetTime() - before, 300u);
    CloseHandle(h);
}

TEST(EventsThreaded, SetFromAnotherThreadEndsAWait) {
    HANDLE h = makeEvent(false, false);
    Background setter([&] {
        Sleep(10);
        SetEvent(h);
    });
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(h);
}

struct MultiCase {
    const char* name;
    std::vector<bool> manual;
    std::vector<bool> signalled;
    bool waitAll;
    DWORD expected;
    std::vector<bool> signalledAfter;
};

TEST(EventsThreaded, WaitForMultipleObjectsTable) {
    const MultiCase cases[] = {
        {"lowest index wins a tie, the other keeps its signal", {false, false}, {true, true}, false, WAIT_OBJECT_0,
         {false, true}},
        {"first signalled index when lower ones are clear", {false, false, false}, {false, true, true}, false,
         WAIT_OBJECT_0 + 1, {false, false, true}},
        {"manual winner stays signalled", {true, false}, {true, true}, false, WAIT_OBJECT_0, {true, true}},
        {"nothing signalled times out", {false, true}, {false, false}, false, WAIT_TIMEOUT, {false, false}},
        {"wait-all consumes every auto-reset event", {false, true}, {true, true}, true, WAIT_OBJECT_0,
         {false, true}},
        {"wait-all with one clear consumes nothing", {false, false}, {true, false}, true, WAIT_TIMEOUT,
         {true, false}},
    };
    for (const MultiCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HANDLE> handles;
        for (size_t i = 0; i < c.manual.size(); ++i) handles.push_back(makeEvent(c.manual[i], c.signalled[i]));
        EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), c.waitAll, 0),
                  c.expected);
        for (size_t i = 0; i < handles.size(); ++i) {
            EXPECT_EQ(WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0, c.signalledAfter[i]) << "index " << i;
            CloseHandle(handles[i]);
        }
    }
}

TEST(EventsThreaded, WaitForMultipleObjectsWakesForALaterIndex) {
    HANDLE abort = makeEvent(false, false);
    HANDLE slot = makeEvent(true, false);
    HANDLE both[] = {abort, slot};
    Background setter([&] {
        Sleep(10);
        SetEvent(slot);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
    CloseHandle(abort);
    CloseHandle(slot);
}

TEST(EventsThreaded, WaitForMultipleObjectsRejectsBadArguments) {
    HANDLE a = makeEvent(true, true);
    HANDLE closed = makeEvent(true, true);
    CloseHandle(closed);
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a);
    HANDLE withClosed[] = {a, closed};
    HANDLE twice[] = {a, a};
    struct Case {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD result;
        DWORD error;
    } cases[] = {
        {"no handles", 0, twice, FALSE, WAIT_FAILED, ERROR_INVALID_PARAMETER},
        {"too many handles", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, WAIT_FAILED, ERROR_INVALID_PARAMETER},
        {"null array", 2, nullptr, FALSE, WAIT_FAILED, ERROR_INVALID_PARAMETER},
        {"a closed handle", 2, withClosed, FALSE, WAIT_FAILED, ERROR_INVALID_HANDLE},
        {"one object twice, wait-all", 2, twice, TRUE, WAIT_FAILED, ERROR_INVALID_PARAMETER},
        {"one object twice, wait-any", 2, twice, FALSE, WAIT_OBJECT_0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(a);
}

TEST(EventsThreaded, BadHandlesFailEveryCallWithoutCrashing) {
    HANDLE closed = makeEvent(true, false);
    CloseHandle(closed);
    const GUID anyClass = platformtest::testGuid(100);
    HDEVINFO list = SetupDiGetClassDevsA(&anyClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    const std::pair<const char*, HANDLE> cases[] = {
        {"null", nullptr},
        {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
        {"closed event", closed},
        {"never issued", reinterpret_cast<HANDLE>(uintptr_t{0x12345678})},
        {"device-info list", list},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(c.second, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(SetEvent(c.second));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(ResetEvent(c.second));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(c.second));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
}

TEST(EventsThreaded, AWaiterKeepsItsEventAliveWhenTheHandleIsClosed) {
    platform::clock::setScale(20);
    HANDLE h = makeEvent(true, false);
    std::atomic<DWORD> result{0};  // never WAIT_OBJECT_0 here: nothing signals the event
    Background waiter([&] { result = WaitForSingleObject(h, 2000); });
    // Closed only once the waiter sleeps on it (a slow thread would find the
    // handle gone and fail its wait instead).
    while (platform::waits::waitersOn(h) == 0 && result.load() == 0) Sleep(1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(SetEvent(h));
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
}

TEST(EventsThreaded, CreateEventAnswersNullForNamedEventsAndClearsTheErrorOnSuccess) {
    SetLastError(ERROR_GEN_FAILURE);
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "shared"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(EventsThreaded, LastErrorIsPerThread) {
    SetLastError(42);
    DWORD seenByOther = 1;
    Background other([&] {
        seenByOther = GetLastError();
        SetLastError(7);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), 42u);
}

}  // namespace
