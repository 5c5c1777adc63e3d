// A streamed CCD camera driven through the C API (test::CameraApiFixture),
// its simulated camera (the decoded register block, the frames made) and
// the frame rule: readout line r, position c of frame n carries
// pixel16(c, SKIP_TOP + r, n); the host swaps, halves 4 x 4 lines by pair
// means, drops the 24 / bin extra lines and cuts the region.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/Identification.h"
#include "sim/bus/CyUsbDriver.h"
#include "sdk/ZRVBASE.h"
#include "sim/ccd/CcdCamera.h"
#include "tests/support/CameraApiFixture.h"

namespace ccdtest {

using test::Picture;
using test::Region;

constexpr uint32_t EXTRA_LINES = 24;

struct CcdModelRow {
    const char* name;
    uint32_t type;
    const char* prefix;
    uint32_t width, height;       // the chip's full frame
    uint32_t lines11, lines22, lines44;  // lines read per bin mode
    uint32_t slots;
    bool numeric;
};

inline void PrintTo(const CcdModelRow& r, std::ostream* os) { *os << r.name; }

const CcdModelRow MODELS[] = {
    {"DXK40", 890, "DXK40-M-", 3584, 2576, 2576, 1288, 644, 9, true},
    {"ZRVK59", 899, "ZRVK59-M-", 5120, 3332, 3332, 1666, 833, 9, true},
    {"ZRVK71A", 900, "K71A-Series-M-", 3584, 2576, 2576, 1288, 644, 7, false},
    {"ZRVK38A", 930, "K38-M-", 3140, 3096, 3096, 1548, 774, 7, false},
    {"ZRVK52A", 901, "K52A-M-", 5120, 3696, 3696, 1848, 924, 7, false},
    {"ZRVK31", 902, "ZRVK31-M-", 5120, 3332, 3332, 1666, 833, 9, true},
    {"ZRVK19", 907, "ZRVK19M-", 6656, 4452, 4452, 2226, 1113, 9, true},
    {"ZRVK57A", 916, "K57A-M-", 3072, 2240, 2240, 1120, 560, 8, false},
    {"ZRVK91A", 903, "K91A-Series-M-", 3584, 2720, 2750, 1375, 687, 8, false},
    {"ZRVK85A", 906, "K85-M-", 4192, 4096, 4096, 2048, 1024, 7, false},
};

class CcdFixture : public test::CameraApiFixture {
protected:
    void openCcd(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(open(type));
        auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get());
        ASSERT_NE(driver, nullptr);
        ccdcam = dynamic_cast<sim::CcdCamera*>(&driver->function());
        ASSERT_NE(ccdcam, nullptr);
    }

    // Sample of the converted readout at (c, r) of frame n, by the decoded block.
    static uint32_t converted(const sim::CcdBlock& b, uint32_t bin, uint32_t c, uint32_t r, uint32_t n) {
        const auto s = [&](uint32_t x) { return uint32_t(sim::CcdCamera::sample(x, b.skipTop + r, n)); };
        return bin == 4 ? (s(2 * c) + s(2 * c + 1)) / 2 : s(c);
    }

    // The picture shows the converted readout from (x0, y0) on.
    test::SampleRule readoutRule(uint32_t bits, uint32_t bin, uint32_t x0, uint32_t y0) const {
        const sim::CcdBlock b = ccdcam->block();
        return [b, bits, bin, x0, y0](uint32_t i, uint32_t j, uint32_t n) {
            const uint32_t v = converted(b, bin, x0 + i, y0 + j, n);
            return bits == 8 ? v >> 8 : v;
        };
    }

    int64_t expectReadout(const Picture& p, uint32_t bits, uint32_t bin, uint32_t x0, uint32_t y0,
                          const test::Overwritten& skip = nullptr) const {
        const int64_t n = test::frameOf(p, ccdcam->framesMade(), readoutRule(bits, bin, x0, y0), skip);
        EXPECT_GE(n, 0) << "no frame matches the " << p.width << " x " << p.height << " picture";
        return n;
    }

    // One exposure and its frame.
    uint32_t expose(Picture* p) {
        const uint32_t begun = ExpZORVEXSingleFrame(h);
        EXPECT_TRUE(begun == 0 || begun == ZORVEX_READ_DIRECTLY) << begun;
        return readSingle(p);
    }

    std::vector<std::vector<uint8_t>> bulkCommands() const {
        std::vector<std::vector<uint8_t>> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
            if (e.endpoint == 0x01) out.push_back(e.data);
        }
        return out;
    }

    sim::CcdCamera* ccdcam = nullptr;
};

}  // namespace ccdtest
