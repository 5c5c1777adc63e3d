// The byte-register CCD cameras through the C API: register writes as the
// camera decodes them, single frames in 1 x 1 and 4 x 4 (ZRVK27 widened to
// 16 bits; ZRVK47AD unfolded, joined across its dead columns and binned),
// and bin-mode changes that reach the next frame.
#include <algorithm>

#include "cameras/ccd/ZRVK27.h"
#include "sim/ccd/ByteRegisterCamera.h"
#include "tests/ccd/CcdFixture.h"

namespace {

using namespace ccdtest;

constexpr uint32_t K27 = 361, K47AD = 9009;

class ByteRegister : public test::CameraApiFixture {
protected:
    void openCamera(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(open(type));
        auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get());
        ASSERT_NE(driver, nullptr);
        cam = dynamic_cast<sim::ByteRegisterCamera*>(&driver->function());
        ASSERT_NE(cam, nullptr);
    }
    uint32_t expose(Picture* p) {
        EXPECT_EQ(ExpZORVEXSingleFrame(h), 0u);
        return readSingle(p);
    }
    int64_t frameOf(const Picture& p, const test::SampleRule& rule, const test::Overwritten& skip = nullptr) const {
        const int64_t n = test::frameOf(p, cam->framesMade(), rule, skip);
        EXPECT_GE(n, 0) << "no frame matches the " << p.width << " x " << p.height << " picture";
        return n;
    }
    // The value the camera's register held at each exposure start, by the
    // order of the requests it saw: the camera takes its readout mode there
    // or later, so a mode written after the start races a short exposure.
    std::vector<int> registerAtStarts(uint8_t address) const {
        std::vector<int> at;
        int value = -1;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request == 0xB5 && e.data.size() >= 2 && e.data[0] == address) value = e.data[1];
            if (e.request == 0xB3) at.push_back(value);
        }
        return at;
    }
    sim::ByteRegisterCamera* cam = nullptr;
};

TEST_F(ByteRegister, K27RegistersGainAndLongestExposure) {
    ASSERT_NO_FATAL_FAILURE(openCamera(K27));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 300), 0u);
    EXPECT_EQ(std::vector<uint8_t>({cam->reg(4), cam->reg(5), cam->reg(6), cam->reg(7)}),
              std::vector<uint8_t>({0, 0, 1, 44}));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
    EXPECT_EQ(max, 65535000.0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, max), 0u);
    EXPECT_EQ(cam->reg(25), 0xFF);
    EXPECT_EQ(cam->reg(24), 0xFF);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 70e6), ZORVEX_ERROR) << "beyond the range, never wrapped to 4.46 s";
    EXPECT_EQ(cam->reg(25), 0xFF);
    EXPECT_EQ(cam->reg(24), 0xFF);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 65535000.0);
    EXPECT_EQ(cam->wideReg(30), 1024);
}

// 8-bit samples delivered as the high byte of 16; the 1024 bytes the read
// does not cover come out cleared.
TEST_F(ByteRegister, K27FramesWidenedToSixteenBits) {
    ASSERT_NO_FATAL_FAILURE(openCamera(K27));
    for (uint32_t bin : {1u, 4u}) {
        SCOPED_TRACE(bin);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        Picture p;
        ASSERT_EQ(expose(&p), 0u);
        EXPECT_EQ(cam->reg(0), bin == 1 ? 0 : 1);
        ASSERT_EQ(p.width, 4960u);
        ASSERT_EQ(p.height, bin == 1 ? 3328u : 560u);
        ASSERT_EQ(p.bpp, 16u);
        const uint64_t covered = uint64_t(p.width) * p.height - 1024;
        frameOf(p, [&p, covered](uint32_t i, uint32_t j, uint32_t n) -> uint32_t {
            return uint64_t(j) * p.width + i >= covered ? 0 : uint32_t(test::pixel8(i, j, n)) << 8;
        });
    }
    EXPECT_EQ(registerAtStarts(0), std::vector<int>({0, 1})) << "the readout mode is set before each start";
}

TEST_F(ByteRegister, K47adFramesUnfoldedJoinedAndBinned) {
    ASSERT_NO_FATAL_FAILURE(openCamera(K47AD));
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(cam->reg(1), 1);
    ASSERT_EQ(p.width, 4979u);
    ASSERT_EQ(p.height, 3328u);
    ASSERT_EQ(p.bpp, 8u);
    frameOf(p, [](uint32_t i, uint32_t j, uint32_t n) -> uint32_t { return j == 3327 ? 0 : test::pixel8(i, j, n); });
    EXPECT_EQ(cam->reg(0), 0xFF) << "each read ends with register 0 := 0xFF";

    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(cam->reg(1), 4);
    ASSERT_EQ(p.width, 1244u);
    ASSERT_EQ(p.height, 832u);
    const auto binned = [](uint32_t i, uint32_t j, uint32_t n) -> uint32_t {
        uint32_t sum = 0;
        for (uint32_t a = 0; a < 4; ++a) sum += test::pixel8(4 * i + a, j, n);
        return std::min(sum, 255u);
    };
    // The last row is 1024 bytes short on the wire.
    frameOf(p, binned, [](uint32_t, uint32_t j) { return j == 831; });
    EXPECT_EQ(registerAtStarts(1), std::vector<int>({1, 4}));
}

// ZRVK27 delivers the whole picture of its bin mode at 16 bits: no region
// is cut and 8 bits are refused. The picture of each bin mode is its
// effective area (4 x 4: 4960 x 560, the camera combining rows only), which
// the region of the whole picture matches.
TEST_F(ByteRegister, K27WholePictureAtSixteenBitsOnly) {
    ASSERT_NO_FATAL_FAILURE(openCamera(K27));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BITS8), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BITS16), 0u);
    EXPECT_EQ(SetZORVEXBitsMode(h, 8), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    for (const Region& r : {Region{7, 5, 33, 21}, Region{4923, 3305, 37, 23}, Region{0, 0, 4960, 3327}}) {
        EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR) << r.x << ", " << r.y;
    }
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 4960, 3328), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    Region area;
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &area.x, &area.y, &area.xsize, &area.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({area.x, area.y, area.xsize, area.ysize}), std::vector<uint32_t>({0, 0, 4960, 560}));
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 1240, 832), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, area.xsize, area.ysize), 0u);
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(p.width, area.xsize);
    EXPECT_EQ(p.height, area.ysize);
    EXPECT_EQ(p.bpp, 16u);
}

// Regions are cut from the picture of the joined halves; the effective area
// stays that whole picture (every pixel of it is light-sensitive), in the
// pixels the frames have: 4979 columns, 1244 at 4 x 4.
TEST_F(ByteRegister, K47adRegionsOnTheJoinedPicture) {
    ASSERT_NO_FATAL_FAILURE(openCamera(K47AD));
    const auto expectArea = [this](uint32_t width, uint32_t height) {
        Region a{9, 9, 0, 0};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({0, 0, width, height}));
    };
    ASSERT_EQ(SetZORVEXResolution(h, 4942, 3305, 37, 23), 0u);
    ASSERT_NO_FATAL_FAILURE(expectArea(4979, 3328));
    for (const Region& r : {Region{0, 0, 99999, 99999}, Region{0, 0, 4980, 3328}, Region{4943, 0, 37, 23},
                            Region{0, 3306, 37, 23}, Region{0, 0xFFFFFFF0u, 8, 0x20}}) {
        EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR) << r.x << ", " << r.y;
    }
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, 37u);
    ASSERT_EQ(p.height, 23u);
    // The last row is not on the wire.
    frameOf(p, [](uint32_t i, uint32_t j, uint32_t n) -> uint32_t {
        return j == 22 ? 0 : test::pixel8(4942 + i, 3305 + j, n);
    });

    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(p.width, 1244u);
    EXPECT_EQ(p.height, 832u);
    EXPECT_EQ(SetZORVEXResolution(h, 1208, 0, 37, 23), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXResolution(h, 1207, 5, 37, 23), 0u);
    ASSERT_NO_FATAL_FAILURE(expectArea(1244, 832));
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, 37u);
    frameOf(p, [](uint32_t i, uint32_t j, uint32_t n) -> uint32_t {
        uint32_t sum = 0;
        for (uint32_t a = 0; a < 4; ++a) sum += test::pixel8(4 * (1207 + i) + a, 5 + j, n);
        return std::min(sum, 255u);
    });
}

// The fine tone and the cancels are the camera's own; a wheel order is not
// offered, as the camera has no way to drive a wheel.
TEST_F(ByteRegister, K47adFineToneAndCancelPair) {
    ASSERT_NO_FATAL_FAILURE(openCamera(K47AD));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_FINETONE), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_CFWORDER), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, '0'), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXFineTone(h, 9, 3, 2, 1), 0u);
    EXPECT_EQ(cam->fineTone(), std::vector<uint8_t>({0x0F, 0x00, 0x00, 0x10, 0x83}));
    ASSERT_EQ(CancelZORVEXExposing(h), 0u);
    std::vector<std::vector<uint8_t>> sent;
    for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) sent.push_back(e.data);
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{0x00}, {0xFF}}));
}

TEST(ByteRegisterRows, UnfoldOfCountingBytes) {
    std::vector<uint8_t> raw(5120), out(5120, 0xAA);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i);
    ZRVK47AD::UnfoldRows(raw.data(), out.data(), 5120, 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), std::vector<uint8_t>({1, 3, 5}));
    EXPECT_EQ(std::vector<uint8_t>(out.end() - 3, out.end()), std::vector<uint8_t>({4, 2, 0}));
}

// Each camera's pictures: the whole one of a bin mode, and the pattern its
// 1 x 1 frame n shows (the bytes the read does not cover are 0).
struct ByteRegisterRow {
    const char* name;
    uint32_t type;
    uint32_t width, height;              // the 1 x 1 picture
    uint32_t binnedWidth, binnedHeight;  // the 4 x 4 one
};

void PrintTo(const ByteRegisterRow& r, std::ostream* os) { *os << r.name; }

const ByteRegisterRow BYTE_REGISTER_ROWS[] = {
    {"K27LargeSensor", K27, 4960, 3328, 4960, 560},
    {"K47ADLargeSensor", K47AD, 4979, 3328, 1244, 832},
};

class ByteRegisterBins : public ByteRegister, public ::testing::WithParamInterface<ByteRegisterRow> {
protected:
    const ByteRegisterRow& row() const { return GetParam(); }

    Region area() const {
        Region a{};
        EXPECT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
        return a;
    }

    // The effective area reads the whole picture of the bin mode, and the
    // next frame is that picture (at 1 x 1, made after every earlier one).
    void expectWholePicture(uint32_t bin) {
        SCOPED_TRACE(testing::Message() << "bin " << bin);
        const uint32_t w = bin == 1 ? row().width : row().binnedWidth, hgt = bin == 1 ? row().height : row().binnedHeight;
        const Region a = area();
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({0, 0, w, hgt}));
        const uint32_t before = cam->framesMade();
        Picture p;
        ASSERT_EQ(expose(&p), 0u);
        ASSERT_EQ(p.width, w);
        ASSERT_EQ(p.height, hgt);
        if (bin != 1) return;
        const bool widened = row().type == K27;
        const uint64_t covered = uint64_t(w) * hgt - 1024;
        const int64_t n = frameOf(p, [&](uint32_t i, uint32_t j, uint32_t f) -> uint32_t {
            if (!widened) return j == hgt - 1 ? 0 : test::pixel8(i, j, f);
            return uint64_t(j) * w + i >= covered ? 0 : uint32_t(test::pixel8(i, j, f)) << 8;
        });
        EXPECT_GE(n, int64_t(before)) << "a frame made before the exposure";
    }
};

// Bin 4 then bin 1: the frames are the whole 1 x 1 picture again, whether
// or not the program sets the whole image as the region; a focus strip the
// cameras cannot read is refused and changes nothing.
TEST_P(ByteRegisterBins, OneByOneAfterFourByFour) {
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type));
    ASSERT_NO_FATAL_FAILURE(expectWholePicture(1));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholePicture(4));
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholePicture(1));

    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, row().width, row().height), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholePicture(1));

    EXPECT_EQ(SetZORVEXFocusSetting(h, 0, 400), ZORVEX_ERROR);
    ASSERT_NO_FATAL_FAILURE(expectWholePicture(1));
}

// Exposed at 4 x 4 and read after a change to 1 x 1: the frame the camera
// sends is of the old bin mode, so the read fails at once rather than
// deliver it or wait for another; the next exposure is read as set.
TEST_P(ByteRegisterBins, FrameOfTheOldBinModeIsNotDelivered) {
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type));
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 600000), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    platform::clock::setScale(20);
    const double asked = platform::clock::nowMs();
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_LT(platform::clock::nowMs() - asked, 300000.0) << "the read waited for its limit";
    platform::clock::setScale(1);
    ASSERT_NO_FATAL_FAILURE(expectWholePicture(1));
}

// After the init the exposure reads a value of its range, the one the
// camera was sent (the milliseconds its two registers hold).
TEST_P(ByteRegisterBins, ExposureAfterInitIsTheOneTheCameraTakes) {
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
    const double reading = GetZORVEXParam(h, CONTROL_EXPOSETIME);
    EXPECT_GE(reading, min);
    EXPECT_LE(reading, max);
    const bool folded = row().type == K47AD;
    const uint32_t ms = uint32_t(cam->reg(folded ? 20 : 24)) << 8 | cam->reg(folded ? 21 : 25);
    EXPECT_EQ(reading, ms * 1000.0) << "the camera was sent " << ms << " ms";
}

INSTANTIATE_TEST_SUITE_P(Types, ByteRegisterBins, ::testing::ValuesIn(BYTE_REGISTER_ROWS),
                         [](const ::testing::TestParamInfo<ByteRegisterRow>& info) { return std::string(info.param.name); });

}  // namespace
