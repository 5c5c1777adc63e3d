#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>

#include "TestDriver.h"
#include "platform/Clock.h"

using platformtest::Background;
using platformtest::TestDriver;
using Mode = platformtest::TestDriver::Mode;

namespace {

constexpr DWORD kCode = 0x220020;
constexpr ULONG_PTR kUntouched = 0x5555;

class DeviceIoTestThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_shared<TestDriver>();
        path = platform::registry::add(platformtest::testGuid(1), driver);
        file = open();
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        ov.hEvent = event;
    }
    void TearDown() override {
        CloseHandle(file);
        CloseHandle(event);
        platform::registry::remove(path);
    }
    HANDLE open() const {
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    }
    BOOL submit(OVERLAPPED* o) { return submitOn(file, o); }
    BOOL submitOn(HANDLE on, OVERLAPPED* o) {
        return DeviceIoControl(on, kCode, in, sizeof in, out, sizeof out, &returned, o);
    }
    bool signalled(HANDLE h) const { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

    std::shared_ptr<TestDriver> driver;
    std::string path;
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED ov{};
    char in[16] = "request";
    char out[32] = {};
    DWORD returned = 0xFFFF;
};

TEST_F(DeviceIoTestThreaded, EventLeftSignalledByAnEarlierCompletionIsResetAtSubmission) {
    driver->answer(Mode::Complete, STATUS_SUCCESS, 4);
    ASSERT_TRUE(submit(&ov));
    ASSERT_TRUE(signalled(event));

    driver->answer(Mode::Pend);
    EXPECT_FALSE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_FALSE(signalled(event));
    // Reset and marked pending before the driver saw the packet.
    TestDriver::Seen atDispatch = driver->seen().back();
    EXPECT_FALSE(atDispatch.eventSignalled);
    EXPECT_EQ(atDispatch.internal, STATUS_PENDING);
    EXPECT_EQ(atDispatch.internalHigh, 0u);

    ASSERT_TRUE(driver->completeOldest(STATUS_SUCCESS, 2));
    EXPECT_TRUE(signalled(event));
    DWORD n = 0;
    EXPECT_TRUE(GetOverlappedResult(file, &ov, &n, FALSE));
    EXPECT_EQ(n, 2u);
}

// A handle opened without FILE_FLAG_OVERLAPPED: the call returns only once
// the driver completed the request, even with an OVERLAPPED given, which
// the completion fills in and whose event it sets.
TEST_F(DeviceIoTestThreaded, NonOverlappedHandleCompletesBeforeTheCallReturns) {
    const HANDLE plain = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    struct Case {
        uint32_t status;
        BOOL answer;
        DWORD error;
    };
    for (const Case& c : {Case{STATUS_SUCCESS, TRUE, ERROR_SUCCESS}, Case{STATUS_IO_TIMEOUT, FALSE, ERROR_SEM_TIMEOUT}}) {
        driver->answer(Mode::Pend);
        std::atomic<bool> back{false};
        BOOL answer = FALSE;
        DWORD error = 0;
        platformtest::Background caller([&] {
            answer = submitOn(plain, &ov);
            error = GetLastError();
            back = true;
        });
        ASSERT_TRUE(driver->waitPending(1));
        Sleep(20);
        EXPECT_FALSE(back.load()) << "answered before the driver completed";
        ASSERT_TRUE(driver->completeOldest(c.status, 3, "abc"));
        caller.join();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(returned, 3u);
        EXPECT_EQ(ov.Internal, ULONG_PTR{c.status});
        EXPECT_EQ(ov.InternalHigh, 3u);
        EXPECT_TRUE(signalled(event));
    }
    CloseHandle(plain);
}

// Only events can be waited for: any other handle fails the wait.
TEST_F(DeviceIoTestThreaded, WaitOnAHandleThatIsNoEventFails) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    const HANDLE both[2] = {event, file};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(DeviceIoTestThreaded, SynchronousCompletionAnswersTrueAndClearsTheLastError) {
    driver->answer(Mode::Complete, STATUS_SUCCESS, 5, "hello");
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_TRUE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(returned, 5u);
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(ov.Internal, STATUS_SUCCESS);
    EXPECT_EQ(ov.InternalHigh, 5u);
    EXPECT_TRUE(signalled(event));
}

TEST_F(DeviceIoTestThreaded, PendingRequestCompletesFromAnotherThreadIntoTheCallersBuffers) {
    driver->answer(Mode::Pend);
    EXPECT_FALSE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    DWORD n = 77;
    EXPECT_FALSE(GetOverlappedResult(file, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    TestDriver::Seen packet = driver->seen().back();
    EXPECT_EQ(packet.inBuffer, static_cast<void*>(in));  // not copied
    EXPECT_EQ(packet.outBuffer, static_cast<void*>(out));
    Background completer([&] {
        std::memcpy(packet.inBuffer, "status", 6);  // drivers may write status into the input
        driver->completeOldest(STATUS_SUCCESS, 5, "world");
    });
    EXPECT_TRUE(GetOverlappedResult(file, &ov, &n, TRUE));
    completer.join();
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(out, 5), "world");
    EXPECT_EQ(std::string(in, 6), "status");
}

TEST_F(DeviceIoTestThreaded, GetOverlappedResultWithoutAnEventWaitsForTheRequest) {
    ov.hEvent = nullptr;
    driver->answer(Mode::Pend);
    EXPECT_FALSE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    Background completer([&] {
        Sleep(10);
        driver->completeOldest(STATUS_SUCCESS, 9);
    });
    DWORD n = 0;
    EXPECT_TRUE(GetOverlappedResult(file, &ov, &n, TRUE));
    EXPECT_EQ(n, 9u);
}

TEST_F(DeviceIoTestThreaded, GetOverlappedResultWithoutAnEventRefusesToWaitOnABadHandle) {
    ov.hEvent = nullptr;
    driver->answer(Mode::Pend);
    EXPECT_FALSE(submit(&ov));
    DWORD n = 0;
    EXPECT_FALSE(GetOverlappedResult(nullptr, &ov, &n, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetOverlappedResult(file, nullptr, &n, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceIoTestThreaded, WithoutOverlappedTheCallIsSynchronousEvenWhenTheDriverPends) {
    driver->answer(Mode::Pend);
    struct Case {
        uint32_t status;
        BOOL result;
        DWORD error;
    } cases[] = {{STATUS_SUCCESS, TRUE, ERROR_SUCCESS}, {STATUS_IO_TIMEOUT, FALSE, ERROR_SEM_TIMEOUT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Background completer([&] {
            driver->waitPending(1);
            driver->completeOldest(c.status, 3, "abc");
        });
        EXPECT_EQ(submit(nullptr), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(returned, 3u);
        EXPECT_EQ(std::string(out, 3), "abc");
    }
}

TEST_F(DeviceIoTestThreaded, FailureStatusesMapToWin32ErrorsAndKeepTheByteCount) {
    const struct {
        uint32_t status;
        DWORD error;
    } cases[] = {
        {STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
        {STATUS_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED},
        {STATUS_IO_TIMEOUT, ERROR_SEM_TIMEOUT},
        {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {STATUS_BUFFER_TOO_SMALL, ERROR_INSUFFICIENT_BUFFER},
        {STATUS_UNSUCCESSFUL, ERROR_GEN_FAILURE},
        {0x80000005u, ERROR_GEN_FAILURE},  // any other non-zero status
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Completed at submission.
        driver->answer(Mode::Complete, c.status, 6);
        EXPECT_FALSE(submit(&ov));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(returned, 6u);
        EXPECT_TRUE(signalled(event));
        // Completed later.
        driver->answer(Mode::Pend);
        EXPECT_FALSE(submit(&ov));
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
        ASSERT_TRUE(driver->completeOldest(c.status, 4));
        DWORD n = 0;
        EXPECT_FALSE(GetOverlappedResult(file, &ov, &n, TRUE));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(n, 4u);
    }
}

TEST_F(DeviceIoTestThreaded, RejectedRequestSetsNoEventAndCannotHangALaterWait) {
    driver->rejectWith(ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(signalled(event));
    DWORD n = 5;
    EXPECT_FALSE(GetOverlappedResult(file, &ov, &n, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(n, 0u);
}

TEST_F(DeviceIoTestThreaded, ClosingAHandleCancelsItsPendingRequestsOnly) {
    driver->answer(Mode::Pend);
    driver->setCancelBytes(3);
    HANDLE other = open();
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED second{}, onOther{};
    second.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(submit(&ov));
    EXPECT_FALSE(submit(&second));
    EXPECT_FALSE(submitOn(other, &onOther));
    const platform::FileObject* fileObject = driver->seen().front().file;

    EXPECT_TRUE(CloseHandle(file));
    ASSERT_EQ(driver->cancelCalls().size(), 1u);
    EXPECT_EQ(driver->cancelCalls()[0], fileObject);
    EXPECT_EQ(driver->pendingCount(), 1u);
    for (OVERLAPPED* o : {&ov, &second}) {
        EXPECT_EQ(o->Internal, STATUS_CANCELLED);
        EXPECT_TRUE(signalled(o->hEvent));
        DWORD n = 0;
        // The closed handle is not needed to read a finished request.
        EXPECT_FALSE(GetOverlappedResult(file, o, &n, FALSE));
        EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
        EXPECT_EQ(n, 3u);
    }
    DWORD n = 0;
    EXPECT_FALSE(GetOverlappedResult(other, &onOther, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(other);
    CloseHandle(second.hEvent);
}

TEST_F(DeviceIoTestThreaded, CloseRacingWithSubmissionsLeavesNothingPending) {
    driver->answer(Mode::Pend);
    driver->setDispatchDelay(std::chrono::microseconds(200));
    std::deque<OVERLAPPED> requests;  // stable addresses
    size_t accepted = 0;
    Background submitter([&] {
        for (;;) {
            requests.emplace_back();
            if (DeviceIoControl(file, kCode, nullptr, 0, nullptr, 0, nullptr, &requests.back())) continue;
            if (GetLastError() != ERROR_IO_PENDING) break;
            ++accepted;
        }
    });
    ASSERT_TRUE(driver->waitPending(5));
    EXPECT_TRUE(CloseHandle(file));
    submitter.join();
    EXPECT_EQ(driver->pendingCount(), 0u);
    size_t cancelled = 0;
    for (size_t i = 0; i < accepted; ++i) cancelled += requests[i].Internal == STATUS_CANCELLED;
    EXPECT_EQ(cancelled, accepted);
}

TEST_F(DeviceIoTestThreaded, CallsOnAnythingButALiveDeviceHandleFailUntouched) {
    HANDLE closedFile = open();
    CloseHandle(closedFile);
    const std::pair<const char*, HANDLE> cases[] = {
        {"null", nullptr},
        {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
        {"an event", event},
        {"a closed device handle", closedFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ov.Internal = kUntouched;
        EXPECT_FALSE(submitOn(c.second, &ov));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(ov.Internal, kUntouched);
    }
    EXPECT_TRUE(driver->seen().empty());
}

TEST_F(DeviceIoTestThreaded, BadArgumentsAreRefusedBeforeTheDriverSeesThem) {
    HANDLE closedEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closedEvent);
    ov.Internal = kUntouched;
    ov.hEvent = closedEvent;
    EXPECT_FALSE(submit(&ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ov.Internal, kUntouched);

    ov.hEvent = event;
    EXPECT_FALSE(DeviceIoControl(file, kCode, nullptr, 4, out, sizeof out, &returned, &ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DeviceIoControl(file, kCode, in, sizeof in, nullptr, 4, &returned, &ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(driver->seen().empty());
}

TEST_F(DeviceIoTestThreaded, OpeningFailsOnceTheInterfaceIsRemovedButOldHandlesStillReachTheDevice) {
    driver->answer(Mode::Complete, STATUS_SUCCESS, 1);
    ASSERT_TRUE(platform::registry::remove(path));
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(submit(&ov));
    ASSERT_EQ(driver->seen().size(), 1u);
    const platform::FileObject* f = driver->seen()[0].file;
    EXPECT_EQ(f->path, path);
    EXPECT_EQ(f->flags, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED);
}

TEST(CreateFile, FailsForMissingPaths) {
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileA("\\\\?\\sim#nothing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
