// One camera of the 1920 x 1200 family on the simulated bus, driven through
// the C API alone (test::CameraApiFixture): scan, id, open, init, then the
// exports; the simulated camera's request log, registers, cooler and wheel
// stay reachable.
#pragma once

#include <string>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace k28api {

using Bytes = std::vector<uint8_t>;
using test::Picture;
using test::Region;

constexpr uint32_t MODELS[] = {4001, 4002, 4004, 4005};
constexpr uint32_t NOT_AVAILABLE = ZORVEX_ERROR;
constexpr double PATIENCE_MS = test::CAMERA_PATIENCE_MS;

inline bool cooled(uint32_t type) { return type == 4004 || type == 4005; }
inline bool colour(uint32_t type) { return type == 4002 || type == 4005; }
inline std::string typeName(const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); }

class K28Api : public test::CameraApiFixture {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = 12;
    }
};

// The same for each of the four models.
class K28EachModel : public K28Api, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        K28Api::SetUp();
        ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    }
};

}  // namespace k28api
