// The uncooled USB3 sensor families (3056 x 2048, 1920 x 1200 of 3.75 um,
// 1280 x 960, 1920 x 1080) bound to record 0 in front of their simulated
// cameras, with the expectations the tests share.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "cameras/usb3/ZRVG3K11C.h"
#include "cameras/usb3/ZRVG3K25C.h"
#include "cameras/usb3/ZRVG3K80Models.h"
#include "cameras/usb3/ZRVG3K96Models.h"
#include "sim/usb3/UncooledSensorCameras.h"
#include "tests/usb3/Usb3Fixture.h"

namespace sensortest {

using usb3test::Bytes;
using usb3test::FAILED;
using usb3test::Picture;

template <class Base>
std::unique_ptr<Base> sensorModel(uint32_t type);

template <>
inline std::unique_ptr<ZRVG3K80BASE> sensorModel(uint32_t type) {
    if (type == 4007) return std::make_unique<ZRVG3K80C>();
    if (type == 4008) return std::make_unique<ZRVG3K80M>();
    return nullptr;
}

template <>
inline std::unique_ptr<ZRVG3K11BASE> sensorModel(uint32_t type) {
    return type == 4013 ? std::make_unique<ZRVG3K11C>() : nullptr;
}

template <>
inline std::unique_ptr<ZRVG3K25BASE> sensorModel(uint32_t type) {
    return type == 4019 ? std::make_unique<ZRVG3K25C>() : nullptr;
}

template <>
inline std::unique_ptr<ZRVG3K96BASE> sensorModel(uint32_t type) {
    if (type == 4025 || type == 4076) return std::make_unique<ZRVG3K96C>();
    if (type == 4026) return std::make_unique<ZRVG3K96M>();
    return nullptr;
}

using test::Region;

using test::FrameRow;

inline uint32_t roundUp(uint32_t v, uint32_t unit) { return (v + unit - 1) / unit * unit; }

// One sensor register write (request 0xB8) as the camera received it.
struct Write {
    uint16_t value, index;
    uint8_t byte;
    bool operator==(const Write& o) const { return value == o.value && index == o.index && byte == o.byte; }
};

inline std::ostream& operator<<(std::ostream& os, const Write& w) {
    return os << "(" << std::hex << w.value << ", " << w.index << ", " << int(w.byte) << std::dec << ")";
}

template <class Base>
class SensorTest : public usb3test::Usb3CameraTest<Base> {
protected:
    std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) override {
        return sim::makeUncooledSensorCamera(type);
    }
    std::unique_ptr<Base> modelObject(uint32_t type) override { return sensorModel<Base>(type); }

    // The sensor register (16-bit address, low byte first).
    uint32_t reg(uint16_t first, int bytes = 1) const { return this->sensor(0, first, bytes); }

    // The sensor writes in the order they were sent.
    std::vector<Write> writes() const {
        std::vector<Write> out;
        for (const sim::LogEntry& e : this->controls(0xB8)) out.push_back({e.value, e.index, e.data.at(0)});
        return out;
    }

    // Control OUT requests in order as (request, wIndex), for sequence checks.
    std::vector<std::pair<uint8_t, uint16_t>> requests() const {
        std::vector<std::pair<uint8_t, uint16_t>> out;
        for (const sim::LogEntry& e : this->driver->log().entries(sim::LogEntry::Kind::Control)) {
            if ((e.requestType & 0x80) == 0) out.emplace_back(e.request, e.index);
        }
        return out;
    }

    // Region, binning and depth as the capture exports set them.
    void setUp(uint32_t bits, uint32_t bin, const Region& r) {
        ASSERT_EQ(this->cam->SetChipBitsMode(this->handle(), bits) == FAILED, false);
        ASSERT_EQ(this->cam->SetChipBinMode(this->handle(), bin, bin), 0u);
        ASSERT_EQ(this->cam->SetChipResolution(this->handle(), r.x, r.y, r.xsize, r.ysize), 0u);
    }

    // Every sample of the picture is the binned block of the sensor from
    // (x0, y0) on, with `significant` bits in a 16-bit sample; answers the
    // frame number it came from.
    int64_t expectSensor(const Picture& p, uint32_t bits, uint32_t significant, uint32_t bin, uint32_t x0,
                         uint32_t y0) {
        EXPECT_EQ(p.bpp, bits);
        const int64_t n = this->frameOf(p, test::binnedSensor(bits, significant, bin, x0, y0));
        EXPECT_GE(n, 0) << "no frame of the camera matches the picture";
        return n;
    }

    // For each row: set it up, begin a single exposure (answering `begins`)
    // and check the picture pixel by pixel from the region's origin.
    void expectSingleFrames(std::initializer_list<FrameRow> rows, uint32_t significant,
                            uint32_t begins = ZORVEX_READ_DIRECTLY) {
        for (const FrameRow& r : rows) {
            SCOPED_TRACE(testing::Message() << "single, " << r.bits << " bits, bin " << r.bin);
            ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
            ASSERT_EQ(this->cam->BeginSingleExposure(this->handle()), begins);
            Picture p;
            ASSERT_EQ(this->readSingle(&p), 0u);
            EXPECT_EQ(p.width, r.region.xsize);
            EXPECT_EQ(p.height, r.region.ysize);
            expectSensor(p, r.bits, significant, r.bin, r.region.x * r.bin, r.region.y * r.bin);
        }
    }

    // Live streaming from the single-frame stream, with the row set up.
    void startLive(const FrameRow& first) {
        this->cam->StopLiveExposure(this->handle());
        this->cam->SetStreamMode(this->handle(), 1);
        ASSERT_NO_FATAL_FAILURE(setUp(first.bits, first.bin, first.region));
        ASSERT_EQ(this->cam->BeginLiveExposure(this->handle()), 0u);
    }

    // Opens the camera in single-frame mode with the row set up and reads a
    // frame, so that the stream runs.
    void openStreaming(uint32_t type, const FrameRow& row, uint32_t begins = ZORVEX_READ_DIRECTLY) {
        ASSERT_NO_FATAL_FAILURE(this->open(type));
        ASSERT_NO_FATAL_FAILURE(setUp(row.bits, row.bin, row.region));
        ASSERT_EQ(this->cam->BeginSingleExposure(this->handle()), begins);
        Picture p;
        ASSERT_EQ(this->readSingle(&p), 0u) << "the stream runs";
    }

    // While live frames stream, each row is set up between two frames; the
    // picture is the region, from its origin.
    void expectLiveFrames(std::initializer_list<FrameRow> rows, uint32_t significant) {
        for (const FrameRow& r : rows) {
            SCOPED_TRACE(testing::Message() << "live, " << r.bits << " bits, bin " << r.bin);
            ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
            Picture p;
            ASSERT_EQ(this->readLive(&p), 0u);
            EXPECT_EQ(p.width, r.region.xsize);
            EXPECT_EQ(p.height, r.region.ysize);
            expectSensor(p, r.bits, significant, r.bin, r.region.x * r.bin, r.region.y * r.bin);
        }
    }

    // With the exposure set longer than a frame of the running stream, a
    // single exposure with the clock `scale` times faster: the picture is a
    // frame made after it began, no sooner than the camera's frame period.
    // The patience is counted in frames, and never below a loaded machine's
    // (with a short frame, 20 frames at a high speed-up are a real second).
    void expectLongSingleFrame(double scale, uint32_t bits, uint32_t significant, uint32_t x0, uint32_t y0,
                               uint32_t begins = ZORVEX_READ_DIRECTLY) {
        const double periodMs = this->simcam->framePeriodUs() / 1000;
        platform::clock::setScale(scale);
        const uint32_t made = this->simcam->framesMade();
        const double start = platform::clock::nowMs();
        ASSERT_EQ(this->cam->BeginSingleExposure(this->handle()), begins);
        Picture p;
        const double patienceMs = std::max(20 * periodMs, usb3test::PATIENCE_MS);
        EXPECT_GE(readSingleMadeAfter(made, &p, patienceMs, bits, significant, x0, y0), made);
        EXPECT_GE(platform::clock::nowMs() - start, periodMs) << "no frame before the exposure ended";
    }

    // Single frames of the region (depth `bits`, 1x1) until one the camera
    // made after `made` frames comes: frames still on their way through the
    // reader when the exposure began may come first. Answers its number, or
    // -1 when none came within the patience.
    int64_t readSingleMadeAfter(uint32_t made, Picture* p, double patienceMs, uint32_t bits, uint32_t significant,
                                uint32_t x0, uint32_t y0) {
        const double end = platform::clock::nowMs() + patienceMs;
        while (platform::clock::nowMs() < end) {
            if (this->readSingle(p, end - platform::clock::nowMs()) != 0) return -1;
            const int64_t n = expectSensor(*p, bits, significant, 1, x0, y0);
            if (n >= int64_t(made)) return n;
        }
        return -1;
    }
};

}  // namespace sensortest
