// The USB3 rows of the all-types table, for the suites of this folder.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/alltypes/RegionTable.h"

namespace {

std::vector<TypeRow> usb3Rows(std::initializer_list<uint32_t> types) {
    std::vector<TypeRow> out;
    for (uint32_t type : types) {
        for (const TypeRow& r : TYPES) {
            if (r.type == type) out.push_back(r);
        }
    }
    return out;
}

// The USB3 types that deliver frames.
const std::initializer_list<uint32_t> USB3_FRAME_TYPES = {4001, 4002, 4004, 4005, 4007, 4008, 4013, 4019, 4025, 4026,
                                                          4076, 4010, 4011, 4049, 4023, 4028, 4029, 4038, 4039, 4036,
                                                          4041, 4048, 4051, 4044, 4045, 4043, 4068, 4053, 4074};

// Paths every row drives through the stream reader: one row runs under the
// thread sanitizer.
std::string usb3RowName(const ::testing::TestParamInfo<TypeRow>& info) {
    return std::string(info.param.name) + (info.param.type == 4001 ? "Threaded" : "");
}

}  // namespace
