// A camera pulled out and plugged in again, through the C API and the
// simulated bus's exports alone, in the default and the auto-detect mode,
// for a camera on the CyUSB driver, an older model on its own WinUSB driver
// (whose id has no serial) and a camera behind a PCIe card: once the caller
// has closed the camera that is gone, the next scan lists only the camera
// plugged in again (the hot-plug thread brings the older model back in
// auto-detect mode), under the same id, and it opens and delivers a frame,
// with no release between.
#include <string>

#include "tests/support/CameraApiFixture.h"
#include "zorvex_sim.h"

namespace {

constexpr const char* SERIAL = "0A1B2C";
constexpr double EXPOSURE_US = 1000;
constexpr double HOT_PLUG_SCALE = 20;  // the hot-plug thread looks every two seconds

struct ReplugRow {
    const char* name;
    uint32_t type;
    bool autodetect;
};

void PrintTo(const ReplugRow& r, std::ostream* os) { *os << r.name; }

class ReplugThreaded : public test::CameraApiFixture, public testing::WithParamInterface<ReplugRow> {
protected:
    // Opens the camera listed first and reads a single frame from it.
    void openAndRead(test::Picture* p) {
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr) << id;
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US), 0u);
        const uint32_t started = exposeSingle();
        ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        ASSERT_EQ(readSingle(p), 0u);
    }

    // The hot-plug thread has taken the camera that is gone out and the one
    // plugged again in.
    static bool listedOnce() {
        char first[ZORVEX_ID_LENGTH] = {}, second[ZORVEX_ID_LENGTH] = {};
        return GetZORVEXId(0, first) == 0 && GetZORVEXId(1, second) == ZORVEX_ERROR && numdev.load() == 1 &&
               OpenZORVEX(first) != nullptr;
    }
};

TEST_P(ReplugThreaded, TheNextScanListsOnlyTheCameraPluggedAgain) {
    const ReplugRow& row = GetParam();
    SetZORVEXAutoDetectCamera(row.autodetect);
    ASSERT_EQ(ZSIM_PlugCamera(row.type, SERIAL), 0);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(ScanZORVEX(), 1u);
    test::Picture before;
    ASSERT_NO_FATAL_FAILURE(openAndRead(&before));
    const std::string first = id;

    ASSERT_EQ(ZSIM_UnplugCamera(0), 0);
    EXPECT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    ASSERT_EQ(ZSIM_PlugCamera(row.type, SERIAL), 0);
    if (row.autodetect && row.type == 895) {
        platform::clock::setScale(HOT_PLUG_SCALE);
        ASSERT_TRUE(test::waitFor(listedOnce, test::CAMERA_PATIENCE_MS)) << "the hot-plug thread never offered it again";
        platform::clock::setScale(1);
    }

    EXPECT_EQ(ScanZORVEX(), 1u);
    char second[ZORVEX_ID_LENGTH] = {};
    EXPECT_EQ(GetZORVEXId(1, second), ZORVEX_ERROR) << "still listed beside the camera plugged again: " << second;
    test::Picture after;
    ASSERT_NO_FATAL_FAILURE(openAndRead(&after));
    EXPECT_EQ(id, first);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

INSTANTIATE_TEST_SUITE_P(Cameras, ReplugThreaded,
                         testing::Values(ReplugRow{"CyUsb", 4001, false}, ReplugRow{"CyUsbAutoDetect", 4001, true},
                                         ReplugRow{"WinUsbWithoutSerial", 895, false},
                                         ReplugRow{"WinUsbWithoutSerialAutoDetect", 895, true},
                                         ReplugRow{"PcieLargeSensor", 1712865347, false}),
                         [](const testing::TestParamInfo<ReplugRow>& info) { return std::string(info.param.name); });

}  // namespace
