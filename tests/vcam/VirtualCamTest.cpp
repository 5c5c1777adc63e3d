// The virtual-camera exports against a fake component: calls by method
// position with their arguments, the component's lifetime per record, and
// the frames the live path plays.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/CYDEV.h"
#include "sdk/VirtualCam.h"
#include "sdk/ZRVBASE.h"
#include "tests/support/LogCapture.h"
#include "tests/support/FakeVirtualCam.h"
#include "zorvex.h"

namespace {

using vcamtest::Call;
using vcamtest::text;

constexpr uint32_t RECORD = 2;

class VirtualCam : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        record().handle = &token;  // as the scan leaves a found camera
        record().qcam = camera.get();
        record().status = CAMERA_ONLINE;
    }

    void TearDown() override {
        VirualCamRelease(handle());
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
    }

    static CYDEV& record() { return cydev[RECORD]; }
    zorvex_handle* handle() { return reinterpret_cast<zorvex_handle*>(&token); }
    std::vector<Call>& calls() { return component.journal->calls; }

    // Every export once, with harmless arguments.
    std::vector<std::function<uint32_t(zorvex_handle*)>> everyExport() {
        return {
            [](zorvex_handle* h) { return VirutalCamInit(h); },
            [](zorvex_handle* h) { return VirualCamRelease(h); },
            [](zorvex_handle* h) { return VirualCamPlayVideoDevice(h, 0); },
            [](zorvex_handle* h) { return VirualCamPlayBuffer(h, nullptr, 0, 0); },
            [](zorvex_handle* h) { return VirualCamPlayBufferEx(h, zorvex_variant{}, 0, 0); },
            [](zorvex_handle* h) { return VirualCamAddOverlay(h, 0, 0, 0, 0); },
            [](zorvex_handle* h) { return VirualCamAddText(h, 1, "a", "b", 0, 0, 0, 0, 0, 0, 0, 0); },
            [](zorvex_handle* h) { return VirualCamStopPlay(h); },
            [](zorvex_handle* h) { return VirualCamChnageDefaultSettings(h, 0, 0); },
            [](zorvex_handle* h) { return VirtualCamGet_CurrentVideoDuration(h, nullptr); },
            [](zorvex_handle* h) { return VirtualCamGet_CurrentVideoPosition(h, nullptr); },
            [](zorvex_handle* h) {
                bool playing = true;
                return VirtualCamGet_IsPlaying(h, &playing);
            },
        };
    }

    int token = 0;
    std::unique_ptr<ZRVBASE> camera = std::make_unique<ZRVBASE>();
    vcamtest::FakeComponentClass component;
    test::LogCapture log;
};

TEST_F(VirtualCam, WithoutRecordOrComponentEveryExportFails) {
    int other = 0;
    for (zorvex_handle* h : {static_cast<zorvex_handle*>(nullptr), reinterpret_cast<zorvex_handle*>(&other)}) {
        for (auto& call : everyExport()) EXPECT_EQ(call(h), ZORVEX_ERROR);
    }
    EXPECT_EQ(component.journal->created, 0);
    // The record exists but has no component (the first export would make one).
    auto exports = everyExport();
    for (size_t i = 1; i < exports.size(); ++i) EXPECT_EQ(exports[i](handle()), ZORVEX_ERROR) << i;
    EXPECT_TRUE(calls().empty());
}

TEST_F(VirtualCam, InitCreatesOneNamedComponentPerRecord) {
    EXPECT_EQ(VirutalCamInit(handle()), 0u) << "the component's failure answers are not examined";
    EXPECT_EQ(calls(), (std::vector<Call>{{21, {"ZORVEX Camera(WDM)"}}}));
    EXPECT_NE(record().vcam.get(), nullptr);

    // A second init releases the live component before it makes the next.
    EXPECT_EQ(VirutalCamInit(handle()), 0u);
    EXPECT_EQ(calls(), (std::vector<Call>{{21, {"ZORVEX Camera(WDM)"}}, {2, {}}, {21, {"ZORVEX Camera(WDM)"}}}));
    EXPECT_EQ(component.journal->created, 2);
    EXPECT_EQ(component.journal->alive, 1);

    // Release ends it and forgets it: nothing reaches a released component.
    EXPECT_EQ(VirualCamRelease(handle()), 0u);
    EXPECT_EQ(component.journal->alive, 0);
    EXPECT_EQ(record().vcam.get(), nullptr);
    calls().clear();
    for (auto& call : everyExport()) {
        if (call(handle()) == 0) VirualCamRelease(handle());  // only init succeeds
    }
    EXPECT_EQ(component.journal->created, 3);
    EXPECT_EQ(component.journal->alive, 0);
}

TEST_F(VirtualCam, FailedCreationLeavesNoComponent) {
    ASSERT_EQ(VirutalCamInit(handle()), 0u);
    component.journal->failCreation = true;
    EXPECT_EQ(VirutalCamInit(handle()), ZORVEX_ERROR);
    EXPECT_EQ(record().vcam.get(), nullptr);
    EXPECT_EQ(component.journal->alive, 0) << "the earlier component was released, not leaked";
    EXPECT_EQ(VirualCamStopPlay(handle()), ZORVEX_ERROR);
}

TEST_F(VirtualCam, ExportsCallTheirMethodPositions) {
    ASSERT_EQ(VirutalCamInit(handle()), 0u);
    uint8_t pixels[24] = {};
    double duration = 0, position = 0;
    zorvex_variant picture{};
    picture.vt = VT_I4;
    picture.value.lVal = 1234;
    const struct {
        const char* name;
        std::function<uint32_t()> call;
        std::vector<Call> expected;
    } rows[] = {
        {"video device", [&] { return VirualCamPlayVideoDevice(handle(), 7); }, {{12, {"7"}}}},
        {"buffer",
         [&] { return VirualCamPlayBuffer(handle(), pixels, 4, 2); },
         {{15, {text(pixels), "4", "2"}}}},
        {"buffer as VARIANT",
         [&] { return VirualCamPlayBufferEx(handle(), picture, 5, 6); },
         {{16, {"vt=3 ll=1234", "5", "6"}}}},
        {"overlay on",
         [&] { return VirualCamAddOverlay(handle(), 1, 99, 11, 12); },
         {{22, {"vt=0 ll=0", "11", "12", "10", "10", "0"}}}},
        {"overlay off", [&] { return VirualCamAddOverlay(handle(), 0, 99, 11, 12); }, {}},
        {"text on",
         [&] { return VirualCamAddText(handle(), 1, "Temp \xE9\x80", "Arial", 1, 2, 3, 4, 5, 6, 7, -8); },
         {{23, {"Temp \\u00E9\\u20AC", "Arial", "1", "2", "3", "4", "5", "6", "7", "-8"}}}},
        {"text without strings",
         [&] { return VirualCamAddText(handle(), 1, nullptr, "", 1, 2, 3, 4, 5, 6, 7, 8); },
         {{23, {"null", "", "1", "2", "3", "4", "5", "6", "7", "8"}}}},
        {"text off",
         [&] { return VirualCamAddText(handle(), 0, "x", "y", 1, 2, 3, 4, 5, 6, 7, 8); },
         {{23, {"null", "null", "0", "0", "0", "0", "0", "0", "0", "0"}}}},
        {"stop", [&] { return VirualCamStopPlay(handle()); }, {{14, {}}, {18, {}}}},
        {"default settings",
         [&] { return VirualCamChnageDefaultSettings(handle(), 640, 1); },
         {{20, {"1"}}, {19, {"640"}}}},
        {"duration",
         [&] { return VirtualCamGet_CurrentVideoDuration(handle(), &duration); },
         {{11, {text(&duration)}}}},
        {"position",
         [&] { return VirtualCamGet_CurrentVideoPosition(handle(), &position); },
         {{9, {text(&position)}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        calls().clear();
        EXPECT_EQ(row.call(), 0u);
        EXPECT_EQ(calls(), row.expected);
    }
    EXPECT_EQ(duration, 12.5);
    EXPECT_EQ(position, 3.25);
}

TEST_F(VirtualCam, IsPlayingOnlyForVariantTrue) {
    ASSERT_EQ(VirutalCamInit(handle()), 0u);
    for (const auto& [answer, expected] : std::vector<std::pair<VARIANT_BOOL, bool>>{
             {VARIANT_TRUE, true}, {VARIANT_FALSE, false}, {1, false}, {-2, false}}) {
        component.journal->playing = answer;
        bool playing = !expected;
        EXPECT_EQ(VirtualCamGet_IsPlaying(handle(), &playing), 0u);
        EXPECT_EQ(playing, expected) << answer;
    }
    EXPECT_EQ(calls().back(), (Call{13, {}}));
    EXPECT_EQ(VirtualCamGet_IsPlaying(handle(), nullptr), 0u);
}

// Frames of the live path reach the component upside down, as
// blue-green-red triples; the caller's frame stays as it was delivered.
TEST_F(VirtualCam, LiveFramesArePlayedUpsideDown) {
    ASSERT_EQ(VirutalCamInit(handle()), 0u);
    record().vcamready = 1;
    camera->vcamonoff = 1;
    const std::vector<uint8_t> colour = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};  // 3 x 2
    std::vector<uint8_t> frame = colour;
    VirtualCamPlayLiveFrame(RECORD, frame.data(), 3, 2, 8, 3);
    EXPECT_EQ(component.journal->frame,
              (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(frame, colour);
    EXPECT_EQ(calls().back().position, 15);
    EXPECT_EQ(calls().back().args[1], "3");
    EXPECT_EQ(calls().back().args[2], "2");

    const std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6};  // 2 x 3
    VirtualCamPlayLiveFrame(RECORD, grey.data(), 2, 3, 8, 1);
    EXPECT_EQ(component.journal->frame, (std::vector<uint8_t>{5, 5, 5, 6, 6, 6, 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXLiveFrame|bpp * channels != 24"));
}

TEST_F(VirtualCam, LiveFramesPlayOnlyWhenCreatedSwitchedOnAndEightBit) {
    ASSERT_EQ(VirutalCamInit(handle()), 0u);
    const std::vector<uint8_t> frame(64, 7);
    const struct {
        const char* name;
        uint8_t ready, on;
        uint32_t bpp, channels;
    } rows[] = {
        {"not created for the record", 0, 1, 8, 3},
        {"switched off", 1, 0, 8, 3},
        {"16-bit", 1, 1, 16, 1},
        {"two channels", 1, 1, 8, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        record().vcamready = row.ready;
        camera->vcamonoff = row.on;
        calls().clear();
        VirtualCamPlayLiveFrame(RECORD, frame.data(), 4, 2, row.bpp, row.channels);
        EXPECT_TRUE(calls().empty());
    }
    EXPECT_EQ(log.count("ZORVEX|ZORVEX|GetZORVEXLiveFrame|can ont broadcast. as bpp!=8 or channels != 1,3"), 2u);

    // Marked ready, but the component is gone: only a log line.
    record().vcamready = 1;
    camera->vcamonoff = 1;
    ASSERT_EQ(VirualCamRelease(handle()), 0u);
    VirtualCamPlayLiveFrame(RECORD, frame.data(), 4, 2, 8, 3);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXLiveFrame|PLAY BUFF FAILED!"));
    VirtualCamPlayLiveFrame(RECORD, nullptr, 4, 2, 8, 3);
    VirtualCamPlayLiveFrame(MAXDEVICE, frame.data(), 4, 2, 8, 3);
}


// The live path plays on the record's worker while the caller releases and
// re-creates the component: a frame is played into a live component or not
// at all (the fake deletes itself on its last release, so a play into a
// released one is a use after free under the sanitizers).
TEST_F(VirtualCam, ReleaseWaitsForAFrameBeingPlayed) {
    ASSERT_EQ(VirutalCamInit(handle()), 0u);
    record().vcamready = 1;
    camera->vcamonoff = 1;
    std::atomic<bool> stop{false};
    std::thread player([&] {
        const std::vector<uint8_t> frame(32 * 16 * 3, 9);
        while (!stop.load()) VirtualCamPlayLiveFrame(RECORD, frame.data(), 32, 16, 8, 3);
    });
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(VirualCamRelease(handle()), 0u);
        EXPECT_EQ(VirutalCamInit(handle()), 0u);
    }
    stop = true;
    player.join();
    EXPECT_EQ(component.journal->alive, 1);
}

}  // namespace
