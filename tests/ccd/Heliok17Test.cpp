// The encoded-image camera: a frame source supplies PNG or JPEG bytes, the
// single frame decodes them to 4928 x 3264 8-bit grey; what does not decode
// to that picture, or no source at all, fails without copying.
#include <algorithm>
#include <cstring>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cameras/ccd/HELIOK17.h"
#include "sdk/ModelFactory.h"
#include "tests/support/CameraApiFixture.h"

namespace {

constexpr uint32_t HELIO_CARRIER = 4007;

class BytesSource : public EncodedFrameSource {
public:
    explicit BytesSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t Fill(uint8_t* buffer, size_t capacity) override {
        const size_t n = std::min(capacity, bytes_.size());
        std::copy_n(bytes_.begin(), n, buffer);
        return n;
    }

private:
    std::vector<uint8_t> bytes_;
};

cv::Mat picture(int cols, int rows) {
    cv::Mat m(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m.at<uint8_t>(r, c) = static_cast<uint8_t>((c / 16 + r / 16) * 7);
    return m;
}

std::vector<uint8_t> encoded(const cv::Mat& m, const char* extension) {
    std::vector<uint8_t> out;
    cv::imencode(extension, m, out);
    return out;
}

class Heliok17 : public test::CameraApiFixture {
protected:
    void TearDown() override {
        test::CameraApiFixture::TearDown();
        RegisterTestModelClass(HELIO_CARRIER, nullptr);
    }
    HELIOK17* openHelio() {
        RegisterTestModelClass(HELIO_CARRIER, [] { return new HELIOK17; });
        plugAndOpen(HELIO_CARRIER);
        if (h == nullptr) return nullptr;
        InitZORVEX(h);
        return dynamic_cast<HELIOK17*>(record().qcam.load());
    }
};

TEST_F(Heliok17, PngRoundTripThroughTheApi) {
    HELIOK17* cam = openHelio();
    ASSERT_NE(cam, nullptr);
    const cv::Mat m = picture(4928, 3264);
    cam->SetFrameSource(std::make_shared<BytesSource>(encoded(m, ".png")));
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 10), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), 10);
    EXPECT_EQ(SetZORVEXResolution(h, 5, 5, 10, 10), 0u);
    // The next exposure after a cancel delivers again.
    for (const char* after : {"the first exposure", "a cancel"}) {
        SCOPED_TRACE(after);
        EXPECT_EQ(ExpZORVEXSingleFrame(h), 0u);
        test::Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(std::vector<uint32_t>({p.width, p.height, p.bpp, p.channels}),
                  std::vector<uint32_t>({4928, 3264, 8, 1}));
        EXPECT_EQ(0, std::memcmp(p.data.data(), m.data, p.data.size()));
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    }
}

TEST_F(Heliok17, DecodeCases) {
    HELIOK17* cam = openHelio();
    ASSERT_NE(cam, nullptr);
    const cv::Mat m = picture(4928, 3264);
    std::vector<uint8_t> png = encoded(m, ".png");
    std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    const struct {
        const char* what;
        std::shared_ptr<EncodedFrameSource> source;
        bool ok;
    } cases[] = {
        {"no source", nullptr, false},
        {"jpeg", std::make_shared<BytesSource>(encoded(m, ".jpg")), true},
        {"zeros", std::make_shared<BytesSource>(std::vector<uint8_t>(4096, 0)), false},
        {"truncated png", std::make_shared<BytesSource>(truncated), false},
        {"wrong size", std::make_shared<BytesSource>(encoded(picture(100, 80), ".png")), false},
    };
    std::vector<uint8_t> out(size_t(4928) * 3264 + 64, 0xA5);
    for (const auto& c : cases) {
        std::fill(out.begin(), out.end(), 0xA5);
        cam->SetFrameSource(c.source);
        uint32_t w = 0, hgt = 0, bpp = 0, ch = 0;
        const uint32_t r = cam->GetSingleFrame(record().handle.load(), &w, &hgt, &bpp, &ch, out.data());
        EXPECT_EQ(r == 0, c.ok) << c.what;
        EXPECT_EQ(out.back(), 0xA5) << c.what << ": nothing past the picture";
        if (c.ok) {
            int worst = 0;
            for (size_t i = 0; i < out.size() - 64; i += 997) worst = std::max(worst, std::abs(int(out[i]) - int(m.data[i])));
            EXPECT_LE(worst, 7) << c.what;
        }
    }
}

}  // namespace
