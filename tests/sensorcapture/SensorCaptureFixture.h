// A camera of the uncooled sensor families as a capture program meets it
// (test::CameraApiFixture): plugged, found by a scan, opened by its id and
// initialised, then driven through the C API alone.
#pragma once

#include <string>

#include "tests/support/CameraApiFixture.h"

namespace sensorcapture {

using test::Picture;
using test::Region;

// A row of a table of models: its name in the case's name, its type code and
// the prefix of its id.
struct Model {
    const char* name;
    uint32_t type;
    const char* prefix;
};

inline void PrintTo(const Model& m, std::ostream* os) { *os << m.type; }

inline std::string modelName(const ::testing::TestParamInfo<Model>& info) { return info.param.name; }

class SensorCapture : public test::CameraApiFixture {
protected:
    // Opens the one plugged camera of the type; its id must begin with `prefix`.
    void openCamera(uint32_t type, const std::string& prefix) {
        ASSERT_NO_FATAL_FAILURE(open(type, "0123"));
        ASSERT_EQ(std::string(id).rfind(prefix, 0), 0u) << id;
    }
};

}  // namespace sensorcapture
