// Frame buffer sizes and their allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sdk/ZRVBASE.h"
#include "zorvex.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(FrameBuffers, SizeByColourAndBus) {
    const struct {
        const char* name;
        uint32_t w, h;
        uint8_t colour, usbtype;
        uint32_t expected;
    } rows[] = {
        {"mono", 1000, 800, 0, 1, 1100u * 900 * 2},
        // 16-bit BGR output: 6 bytes per pixel, so a 16-bit debayer fits.
        {"colour", 1000, 800, 1, 1, 1100u * 900 * 6},
        {"colour on WinUSB", 1000, 800, 1, 2, 1100u * 900 * 6},
        {"mono PCIe", 1000, 800, 0, 5, 1100u * 900 * 2 + 0xF00000},
        {"colour PCIe", 6000, 4000, 1, 5, 6100u * 4100 * 6 + 0xF00000},
        {"no geometry yet", 0, 0, 0, 1, 100u * 100 * 2},
        // Above 4 GiB: refused instead of wrapping to a small buffer.
        {"colour, too large", 30000, 30000, 1, 1, 0},
        {"mono, too large", 46300, 46300, 0, 1, 0},
        {"too large only with the PCIe block", 46240, 46240, 0, 5, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto cam = std::make_unique<ZRVBASE>();
        cam->ccdimagew = row.w;
        cam->ccdimageh = row.h;
        cam->IsColor = row.colour;
        cam->usbtype = row.usbtype;
        test::LogCapture log;
        EXPECT_EQ(cam->GetChipMemoryLength(), row.expected);
        if (row.expected == 0) {
            EXPECT_TRUE(log.contains("ZORVEX|ZRVBASE|GetChipMemoryLength|frame of "));
        } else {
            const uint32_t frame = row.expected - (row.usbtype == 5 ? 0xF00000 : 0);
            EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|GetChipMemoryLength|GetChipMemoryLength " +
                                    std::to_string(frame) + " IsColor " + std::to_string(row.colour)));
        }
    }
}

// Buffers of the virtual size; a model's own size applies. The next
// `failing` buffers are not there.
class SizedCamera : public ZRVBASE {
public:
    uint32_t size = 64;
    int failing = 0;
    uint32_t GetChipMemoryLength() override { return size; }
    uint8_t* NewImageBuffer(uint32_t bytes) override {
        if (failing > 0) {
            --failing;
            return nullptr;
        }
        return ZRVBASE::NewImageBuffer(bytes);
    }
};

TEST(FrameBuffers, AllocatedOnceAndKept) {
    auto cam = std::make_unique<SizedCamera>();
    EXPECT_EQ(cam->AllocImageBuffers(), 0u);
    ASSERT_NE(cam->rawarray, nullptr);
    ASSERT_NE(cam->roiarray, nullptr);
    EXPECT_NE(cam->rawarray, cam->roiarray);
    EXPECT_EQ(std::count(cam->rawarray, cam->rawarray + 64, 0), 64) << "zeroed";
    EXPECT_EQ(std::count(cam->roiarray, cam->roiarray + 64, 0), 64) << "zeroed";
    cam->rawarray[63] = 1;  // whole size usable (ASan checks the bound)
    cam->roiarray[63] = 1;
    uint8_t* const raw = cam->rawarray;
    cam->size = 1 << 20;
    EXPECT_EQ(cam->AllocImageBuffers(), 0u);
    EXPECT_EQ(cam->rawarray, raw) << "existing buffers stay whatever their size";
}

TEST(FrameBuffers, AllocationFailureIsReported) {
    auto cam = std::make_unique<SizedCamera>();
    test::LogCapture log;
    cam->failing = 1;
    EXPECT_EQ(cam->AllocImageBuffers(), ZORVEX_ERROR);
    EXPECT_EQ(cam->rawarray, nullptr);
    EXPECT_NE(cam->roiarray, nullptr);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|AllocImageBuffers|cannot allocate 64 bytes"));
    // A later call fills the gap.
    EXPECT_EQ(cam->AllocImageBuffers(), 0u);
    EXPECT_NE(cam->rawarray, nullptr);

    // A size the camera cannot give is a failure too.
    auto huge = std::make_unique<SizedCamera>();
    huge->size = 0;
    EXPECT_EQ(huge->AllocImageBuffers(), ZORVEX_ERROR);
    EXPECT_EQ(huge->rawarray, nullptr);
    EXPECT_EQ(huge->roiarray, nullptr);
}

}  // namespace
