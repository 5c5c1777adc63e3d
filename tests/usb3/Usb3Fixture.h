// A USB3 camera model object in device record 0, in front of its simulated
// camera on the CyUSB driver, bound the way the scan and open bind it, with
// the frame reads the capture exports make. Usb3Test is the one for the
// 1920 x 1200 family.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "cameras/usb3/ZRVG3K28Models.h"
#include "sim/usb3/K28Camera.h"
#include "sim/bus/PixelCode.h"
#include "tests/support/Usb3CameraFixture.h"

namespace usb3test {

using usb3sim::Bytes;
using usb3sim::eventually;
using usb3sim::PATIENCE_MS;
using usb3sim::Picture;
using usb3sim::RECORD;

constexpr uint32_t FAILED = 0xFFFFFFFFu;

inline std::unique_ptr<ZRVG3K28BASE> makeModel(uint32_t type) {
    switch (type) {
        case 4001: return std::make_unique<ZRVG3K28M>();
        case 4002: return std::make_unique<ZRVG3K28C>();
        case 4004: return std::make_unique<ZRVK28M>();
        case 4005: return std::make_unique<ZRVK28C>();
        default: return nullptr;
    }
}

// What a sample of sensor position (x, y) in frame n is on the wire, after
// the library fixed its byte order: 8-bit, or 12 significant bits at the
// top of 16.
inline uint32_t sensorSample(uint32_t x, uint32_t y, uint32_t n, uint32_t bits) {
    return bits == 8 ? sim::pixel8(x, y, n) : sim::pixelMsb(x, y, n, 12);
}

// Software binning sums the block and saturates.
inline uint32_t binnedSample(uint32_t x, uint32_t y, uint32_t n, uint32_t bits, uint32_t bin) {
    uint32_t sum = 0;
    for (uint32_t b = 0; b < bin; ++b)
        for (uint32_t a = 0; a < bin; ++a) sum += sensorSample(x + a, y + b, n, bits);
    const uint32_t max = bits == 8 ? 0xFF : 0xFFFF;
    return std::min(sum, max);
}

// What sample (i, j) of a picture is in frame n.
using SampleRule = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;

// The frame number whose pixels the picture carries: every sample (i, j)
// must equal expect(i, j, n). -1 when none of the `made` frames matches.
inline int64_t frameOf(const Picture& p, uint32_t made, const SampleRule& expect) {
    for (uint32_t n = made; n-- > 0;) {
        bool all = true;
        for (uint32_t j = 0; j < p.height && all; ++j)
            for (uint32_t i = 0; i < p.width && all; ++i) all = p.sample(i, j) == expect(i, j, n);
        if (all) return n;
    }
    return -1;
}

// `Camera` is the model class (or its family base); a fixture of a family
// says how to build the simulated camera and the model object of a type.
template <class Camera>
class Usb3CameraTest : public usb3sim::Usb3CameraFixture {
protected:
    virtual std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) = 0;
    virtual std::unique_ptr<Camera> modelObject(uint32_t type) = 0;

    // Plugs the simulated camera of the type, opens it and binds the model
    // object to record 0 as the factory, the scan and the open do.
    void plug(uint32_t type) {
        std::unique_ptr<Camera> model = modelObject(type);
        std::shared_ptr<sim::Usb3Camera> simulated = simulatedCamera(type);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(simulated, nullptr);
        cam = Usb3CameraFixture::plug(std::move(model), std::move(simulated), static_cast<int32_t>(type));
    }

    void open(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(plug(type));
        ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    }

    static CYDEV& record() { return cydev[RECORD]; }

    Camera* cam = nullptr;
};

class Usb3Test : public Usb3CameraTest<ZRVG3K28BASE> {
protected:
    std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) override { return sim::makeK28Camera(type); }
    std::unique_ptr<ZRVG3K28BASE> modelObject(uint32_t type) override { return makeModel(type); }
};

}  // namespace usb3test
