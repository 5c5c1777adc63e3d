#include <gtest/gtest.h>

#include <vector>

#include "core/CYDEV.h"
#include "sdk/ExportGuard.h"

namespace {

uint8_t dummyCamera, dummyHandle, unknownHandle;
void* const HANDLE_KNOWN = &dummyHandle;
void* const HANDLE_UNKNOWN = &unknownHandle;

enum class State { NoRecord, Lost, NotOpen, Open };
const State ALL_STATES[] = {State::NoRecord, State::Lost, State::NotOpen, State::Open};
constexpr uint32_t RECORD = 3;

class ExportGuard : public ::testing::Test {
protected:
    void TearDown() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
    }

    // Puts record RECORD into `state` and answers the handle an export would get.
    static void* enter(State state) {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        if (state == State::NoRecord) return HANDLE_UNKNOWN;
        CYDEV& d = cydev[RECORD];
        d.handle = HANDLE_KNOWN;
        d.qcam = reinterpret_cast<ZRVBASE*>(&dummyCamera);
        d.status = state == State::Lost ? CAMERA_LOSE : CAMERA_ONLINE;
        d.isopen = state == State::Open ? 1 : 0;
        return HANDLE_KNOWN;
    }
};

constexpr uint32_t BODY = 0x5A5A;  // what the body answers when it runs

struct UintRow {
    const char* name;
    uint32_t noRecord;
    GuardStep<uint32_t> lost;
    GuardStep<uint32_t> notOpen;
    uint32_t expected[4];  // by State
};

TEST_F(ExportGuard, IntegerExportsAnswerByStateAndRunTheBodyOnlyWhenAllowed) {
    const UintRow rows[] = {
        {"standard", 0, answer(ZORVEX_ERROR), answer(ZORVEX_ERROR), {0, ZORVEX_ERROR, ZORVEX_ERROR, BODY}},
        {"CloseZORVEX", 0, notChecked<uint32_t>(), answer(0u), {0, 0, 0, BODY}},
        {"InitZORVEX", 0, answer(ZORVEX_ERROR), answer(0u), {0, ZORVEX_ERROR, 0, BODY}},
        {"Cancel", 0, notChecked<uint32_t>(), answer(ZORVEX_ERROR), {0, ZORVEX_ERROR, ZORVEX_ERROR, BODY}},
        {"frame reads", ZORVEX_ERROR, answer(ZORVEX_ERROR), answer(ZORVEX_ERROR),
         {ZORVEX_ERROR, ZORVEX_ERROR, ZORVEX_ERROR, BODY}},
        {"SetZORVEXSingleFrameTimeOut", ZORVEX_ERROR, notChecked<uint32_t>(), notChecked<uint32_t>(),
         {ZORVEX_ERROR, BODY, BODY, BODY}},
    };
    for (const UintRow& row : rows) {
        for (State state : ALL_STATES) {
            SCOPED_TRACE(::testing::Message() << row.name << " state " << static_cast<int>(state));
            void* handle = enter(state);
            std::vector<uint32_t> seen;
            const uint32_t result = exportGuard<uint32_t>(handle, row.noRecord, row.lost, row.notOpen,
                                                          [&](uint32_t index) {
                                                              seen.push_back(index);
                                                              return BODY;
                                                          });
            EXPECT_EQ(result, row.expected[static_cast<int>(state)]);
            if (result == BODY) {
                EXPECT_EQ(seen, std::vector<uint32_t>{RECORD});
            } else {
                EXPECT_TRUE(seen.empty());
            }
        }
    }
}

TEST_F(ExportGuard, StandardGuardMatchesTheStandardRow) {
    const uint32_t expected[] = {0, ZORVEX_ERROR, ZORVEX_ERROR, BODY};
    for (State state : ALL_STATES) {
        void* handle = enter(state);
        EXPECT_EQ(standardGuard(handle, [](uint32_t) { return BODY; }), expected[static_cast<int>(state)]);
    }
}

TEST_F(ExportGuard, ParamReadAnswersDoubles) {
    const double expected[] = {0.0, 0.0, 4294967295.0, 12.5};
    for (State state : ALL_STATES) {
        void* handle = enter(state);
        EXPECT_EQ(exportGuard<double>(handle, 0.0, answer(0.0), answer(4294967295.0), [](uint32_t) { return 12.5; }),
                  expected[static_cast<int>(state)]);
    }
}

TEST_F(ExportGuard, NullHandleAndRecordWithoutCameraAreNoRecord) {
    // Free records hold null handles: null must still be "no record".
    enter(State::Open);
    int calls = 0;
    auto body = [&](uint32_t) { return ++calls, BODY; };
    EXPECT_EQ(standardGuard(nullptr, body), 0u);
    cydev[RECORD].qcam = nullptr;
    EXPECT_EQ(standardGuard(HANDLE_KNOWN, body), 0u);
    EXPECT_EQ(calls, 0);
}

}  // namespace
