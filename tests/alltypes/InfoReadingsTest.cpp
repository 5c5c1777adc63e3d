// What a program reads from a camera before it has set anything: the
// firmware date of cameras that report none and the cooler's target before
// a set-point.
#include <array>

#include "tests/support/CameraApiFixture.h"

namespace {

class InfoReadingsLargeSensor : public test::CameraApiFixture, public testing::WithParamInterface<uint32_t> {};

// The cameras that report no firmware date write 00 00 00 in its three
// bytes, and nothing past them.
TEST_P(InfoReadingsLargeSensor, FirmwareDateOfACameraWithoutOneIsZeros) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    std::array<uint8_t, 4> date{0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(GetZORVEXFWVersion(h, date.data()), 0u);
    EXPECT_EQ(date, (std::array<uint8_t, 4>{0, 0, 0, 0xEE}));
}

INSTANTIATE_TEST_SUITE_P(NoDate, InfoReadingsLargeSensor, testing::Values(891u, 2001u, 1712899587u));

class CoolerTargetLargeSensor : public test::CameraApiFixture, public testing::WithParamInterface<uint32_t> {};

// Before the first set-point CONTROL_COOLER reads -100: no target.
TEST_P(CoolerTargetLargeSensor, ReadsMinusOneHundredBeforeASetPoint) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    ASSERT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -100.0);
}

// One cooled camera of each family: older CCD, streamed CCD, USB 3, large
// cooled over USB 3 and PCIe.
INSTANTIATE_TEST_SUITE_P(Families, CoolerTargetLargeSensor, testing::Values(70u, 890u, 4005u, 4071u, 1712899587u));

}  // namespace
