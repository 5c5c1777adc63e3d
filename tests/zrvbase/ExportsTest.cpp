// The firmware-date and FPGA-version exports behind the standard guard.
#include "tests/zrvbase/CameraFixture.h"
#include "zorvex.h"

namespace {

using namespace zrvbasetest;
using zrvtest::Bytes;

class InfoExports : public CameraFixture {
protected:
    zorvex_handle* handle() const { return static_cast<zorvex_handle*>(usb); }
};

TEST_F(InfoExports, GuardAnswersWithoutTouchingTheBuffer) {
    uint8_t other = 0;
    const struct {
        const char* name;
        zorvex_handle* handle;
        int32_t status;
        uint8_t isopen;
        uint32_t result;
    } rows[] = {
        {"null handle", nullptr, CAMERA_ONLINE, 1, 0},
        {"unknown handle", reinterpret_cast<zorvex_handle*>(&other), CAMERA_ONLINE, 1, 0},
        {"lost", handle(), CAMERA_LOSE, 1, ZORVEX_ERROR},
        {"closed", handle(), CAMERA_ONLINE, 0, ZORVEX_ERROR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        record().status = row.status;
        record().isopen = row.isopen;
        Bytes date(4, 0xEE), fpga(5, 0xEE);
        EXPECT_EQ(GetZORVEXFWVersion(row.handle, date.data()), row.result);
        EXPECT_EQ(GetZORVEXFPGAVersion(row.handle, 0, fpga.data()), row.result);
        EXPECT_EQ(date, Bytes(4, 0xEE));
        EXPECT_EQ(fpga, Bytes(5, 0xEE));
    }
    EXPECT_EQ(device->log().count(zrvtest::Kind::Control), 0u);
}

// The camera reads its 10-byte reply; the caller gets exactly 3 bytes.
TEST_F(InfoExports, OpenCameraAnswersThroughThreeBytes) {
    camera->setVendorAnswer(0xC2, 0, 0, {20, 6, 26, 4, 5, 6, 7, 8, 9, 10});
    base->isfx3 = 1;
    Bytes date(4, 0xEE);
    EXPECT_EQ(GetZORVEXFWVersion(handle(), date.data()), 0u);
    EXPECT_EQ(date, (Bytes{20 * 16 + 6 - 256, 26, 26, 0xEE}));
    EXPECT_EQ(device->log().controls(0xC2).size(), 1u);

    // Not asked: the caller's bytes come back as they were.
    record().vid = 0x16C0;
    Bytes kept = {1, 2, 3, 0xEE};
    EXPECT_EQ(GetZORVEXFWVersion(handle(), kept.data()), 0u);
    EXPECT_EQ(kept, (Bytes{1, 2, 3, 0xEE}));

    EXPECT_EQ(GetZORVEXFWVersion(handle(), nullptr), ZORVEX_ERROR);

    Bytes fpga(5, 0xEE);
    EXPECT_EQ(GetZORVEXFPGAVersion(handle(), 1, fpga.data()), ZORVEX_ERROR) << "the default has no FPGA version";
    EXPECT_EQ(fpga, (Bytes{0, 0, 0, 0, 0xEE}));
    EXPECT_EQ(GetZORVEXFPGAVersion(handle(), 1, nullptr), ZORVEX_ERROR);
}

}  // namespace
