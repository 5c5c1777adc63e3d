// The camera's brightness/contrast/gamma table: identity from construction,
// rebuilt by the three setters and whenever a frame's depth differs from
// the depth it was built for.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sdk/ZORVEXIMGPROCESS.h"
#include "sdk/ZRVBASE.h"

namespace {

std::vector<uint8_t> frame16(std::initializer_list<uint16_t> samples) {
    std::vector<uint8_t> bytes;
    for (uint16_t s : samples) {
        bytes.push_back(uint8_t(s));
        bytes.push_back(uint8_t(s >> 8));
    }
    return bytes;
}

TEST(DisplayTable, IdentityFromConstruction) {
    auto cam = std::make_unique<ZRVBASE>();
    EXPECT_EQ(cam->imagelutbits, 0u);
    for (uint32_t i = 0; i < IMAGE_LUT_SIZE; ++i) ASSERT_EQ(cam->imagelut[i], i);

    std::vector<uint8_t> data = frame16({0, 1, 0x1234, 0xFFFF});
    const std::vector<uint8_t> original = data;
    ImgProcess_Contrast_Brightness_Gamma(cam.get(), data.data(), 2, 2, 16);
    EXPECT_EQ(data, original);
    EXPECT_EQ(cam->imagelutbits, 16u);
}

TEST(DisplayTable, SettersRebuildAndADepthChangeRebuildsAgain) {
    auto cam = std::make_unique<ZRVBASE>();
    cam->cambits = 8;
    EXPECT_EQ(cam->SetBrightness(nullptr, 0.5), 0u);
    EXPECT_EQ(cam->brightness, 0.5);
    EXPECT_EQ(cam->imagelutbits, 8u);
    EXPECT_EQ(cam->imagelut[0], 127u);  // lifted by half of 255
    EXPECT_EQ(cam->imagelut[200], 255u);

    std::vector<uint8_t> bytes = {0, 100};
    ImgProcess_Contrast_Brightness_Gamma(cam.get(), bytes.data(), 2, 1, 8);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{127, 227}));

    // The camera now delivers 16 bits: entries past 255 were never built for
    // 8 bits; the frame rebuilds the table for its depth first.
    std::vector<uint8_t> data = frame16({0, 1000, 40000});
    ImgProcess_Contrast_Brightness_Gamma(cam.get(), data.data(), 3, 1, 16);
    EXPECT_EQ(cam->imagelutbits, 16u);
    EXPECT_EQ(data, frame16({32767, 33767, 65535}));

    EXPECT_EQ(cam->SetContrast(nullptr, -1), 0u);
    EXPECT_EQ(cam->SetGamma(nullptr, 1), 0u);
    EXPECT_EQ(cam->contrast, -1.0);
    EXPECT_EQ(cam->imagelutbits, 8u) << "built for cambits";
    EXPECT_EQ(cam->imagelut[0], 128u);
    EXPECT_EQ(cam->imagelut[255], 128u);
}

}  // namespace
