// A DDR-buffered USB3 camera in device record 0: the simulated camera of an
// FPGA-timed family that frames the window the host programs, in front of a
// camera object of a class that lives in the tests only.
#pragma once

#include <memory>

#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "sim/usb3/FpgaWindowFamily.h"
#include "tests/support/FramePattern.h"
#include "tests/support/Usb3CameraFixture.h"

namespace ddrtest {

using namespace usb3sim;

constexpr uint16_t PRODUCT = 0xC368;  // image at the run's start, EE ending

// A class of the tests only: a sensor of the given size offering no
// controls, whose region setter also programs the FPGA window (rows and row
// length in 16-byte units) and the sample depth the simulated camera frames.
template <class Base>
class WindowCamera : public Base {
public:
    WindowCamera(uint32_t width, uint32_t height) {
        this->camx = this->ccdimagew = width;
        this->camy = this->ccdimageh = height;
        this->chipoutputbits = this->cambits = 16;
        this->bulkinep = 0x81;
        this->flagquit = 1;  // stopped, as after construction of the classes below
    }

    uint32_t IsChipHasFunction(uint32_t) override { return ZORVEX_ERROR; }

    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override {
        const uint32_t result = Base::SetChipResolution(handle, x, y, xsize, ysize);
        if (result != 0) return result;
        const uint32_t bytes = (this->chipoutputbits + 7) / 8;
        this->SetFPGABitsMode(handle, static_cast<int32_t>(this->chipoutputbits));
        return this->SetFPGAFrameSize(handle, this->chipoutputsizex * bytes / 16, this->chipoutputsizey);
    }
};

// The first width x height samples of `raw` are frame n as the camera sends
// it (16 significant bits, big-endian).
inline ::testing::AssertionResult holdsFrame(const uint8_t* raw, uint32_t width, uint32_t height, uint32_t n) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * width + x) * 2;
            const uint32_t got = uint32_t(raw[at]) << 8 | raw[at + 1];
            if (got != test::pixel16(x, y, n)) {
                return ::testing::AssertionFailure() << "sample (" << x << ", " << y << ") is " << got << ", not "
                                                     << test::pixel16(x, y, n) << " of frame " << n;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class DdrTest : public Usb3CameraFixture {
protected:
    template <class C>
    C* plug(std::unique_ptr<C> object, const sim::FpgaWindowSettings& settings = {}) {
        sim::Usb3CameraConfig config;
        config.productId = PRODUCT;
        config.cooler = true;
        config.family = std::make_shared<const sim::FpgaWindowFamily>(settings);
        auto simulated = std::make_shared<sim::Usb3Camera>(std::move(config));
        simulated->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81).bulkOut(0x01));
        return Usb3CameraFixture::plug(std::move(object), std::move(simulated));
    }

    // The newest frame made so far that the 16-bit picture shows; -1 for none.
    int64_t frameOf(const Picture& p) const {
        return Usb3CameraFixture::frameOf(p, [](uint32_t x, uint32_t y, uint32_t n) { return test::pixel16(x, y, n); });
    }
};

}  // namespace ddrtest
