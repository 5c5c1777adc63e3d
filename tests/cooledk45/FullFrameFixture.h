// A cooled full-frame camera (types 4043/4068 and 4053/4074) through the C
// API: plugged, found, opened, put in its stream mode and initialised. The
// camera sends 14 significant bits in 16-bit words; 8-bit pictures keep the
// high byte, taken before software binning in live frames and after it in
// single frames. Image coordinates start at the first light-sensitive pixel,
// 4 columns and 48 rows into every readout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace fullframe {

using test::Picture;
using test::Region;

constexpr uint32_t LEFT = 4, TOP = 48;
constexpr uint32_t SIGNIFICANT = 14;

struct Model {
    uint32_t type;
    const char* prefix;
    uint32_t width, height;  // live image
    uint32_t readoutCols, singleRows;
};

constexpr Model K45{4043, "ZRVK45C-", 7380, 4908, 7400, 4956};
constexpr Model K45PRO{4068, "ZRVK45PROC-", 7380, 4908, 7400, 4956};
constexpr Model K76{4053, "ZRVK76C-", 6036, 4036, 6056, 4134};
constexpr Model K76PRO{4074, "ZRVK76PROC-", 6036, 4036, 6056, 4134};

enum class Path { Live, Single };

// Sample (i, j) of a picture binned bin x bin from image pixel (x0, y0) on.
inline test::SampleRule imageRule(Path path, uint32_t bits, uint32_t bin, uint32_t x0, uint32_t y0) {
    return [=](uint32_t i, uint32_t j, uint32_t n) {
        uint32_t sum16 = 0, sum8 = 0;
        for (uint32_t b = 0; b < bin; ++b) {
            for (uint32_t a = 0; a < bin; ++a) {
                const uint32_t v = test::pixelMsb(x0 + i * bin + a, y0 + j * bin + b, n, SIGNIFICANT);
                sum16 += v;
                sum8 += v >> 8;
            }
        }
        if (bits == 16) return std::min(sum16, test::binnedTop(16, SIGNIFICANT));
        return path == Path::Live ? std::min(sum8, 0xFFu) : std::min(sum16, 0xFFFFu) >> 8;
    };
}

class FullFrame : public test::CameraApiFixture {
protected:
    void openIn(const Model& m, uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(m.type, "0123"));
        ASSERT_EQ(std::string(id).rfind(m.prefix, 0), 0u) << id;
        ASSERT_EQ(SetZORVEXStreamMode(h, static_cast<uint8_t>(mode)), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        device->log().clear();
    }

    // The picture is the region of frame n at (x0, y0) of the image.
    int64_t expectImage(const Picture& p, Path path, uint32_t bits, uint32_t bin, uint32_t x0, uint32_t y0) const {
        EXPECT_EQ(p.bpp, bits);
        const int64_t n = test::frameOf(p, simcam->framesMade(), imageRule(path, bits, bin, x0, y0));
        EXPECT_GE(n, 0) << "no frame matches the " << p.width << " x " << p.height << " picture";
        return n;
    }

    // A frame read into one buffer of GetZORVEXMemLength bytes kept for the
    // test (the chip's memory is hundreds of MB: made once, not per frame);
    // the picture gets its own bytes. Live reads poll until a frame comes.
    uint32_t readFrame(Path path, Picture* p) {
        const uint32_t length = GetZORVEXMemLength(h);
        if (buffer_.size() != length) buffer_.assign(length, 0);
        uint32_t result = ZORVEX_ERROR;
        const auto once = [&] {
            result = path == Path::Live
                         ? GetZORVEXLiveFrame(h, &p->width, &p->height, &p->bpp, &p->channels, buffer_.data())
                         : GetZORVEXSingleFrame(h, &p->width, &p->height, &p->bpp, &p->channels, buffer_.data());
            return result == 0;
        };
        if (path == Path::Live) {
            test::waitFor(once, test::CAMERA_PATIENCE_MS);
        } else {
            once();
        }
        if (result == 0) {
            const size_t bytes = size_t(p->width) * p->height * p->channels * (p->bpp / 8);
            p->data.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, buffer_.size())));
        }
        return result;
    }

    // FPGA writes (request 0xB9) since the log was cleared, as (register, value).
    std::vector<std::pair<uint16_t, uint16_t>> fpgaWrites() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::LogEntry& e : controls(0xB9)) out.emplace_back(e.index, e.value);
        return out;
    }

private:
    std::vector<uint8_t> buffer_;
};

}  // namespace fullframe
