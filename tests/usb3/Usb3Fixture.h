// A USB3 camera model object in device record 0, in front of its simulated
// camera on the CyUSB driver, bound the way the scan and open bind it, with
// the frame reads the capture exports make. Usb3Test is the one for the
// 1920 x 1200 family.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "cameras/usb3/ZRVG3K28Models.h"
#include "sim/usb3/K28Camera.h"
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

// The family's sensor sends 12 significant bits at the top of 16.
constexpr uint32_t K28_SIGNIFICANT = 12;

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
