#include "sim/cooled/LaterCooledModels.h"

namespace sim {
namespace {

// Output width; the height before the first window. Levels in the TALO
// encoding; no humidity or pressure sensor. All but the 1624- and
// 6512-column sensors start a window only at an odd row.
constexpr CooledModel kLaterModels[] = {
    oddRowStarts({4069, 0xC269, 1, 6280, 4210, DdrLevelCode::Talo, false, false}),
    oddRowStarts({4070, 0x0411, 1, 6112, 4120, DdrLevelCode::Talo, false, false}),
    {4071, 0x0433, 0, 1624, 1136, DdrLevelCode::Talo, false, false},
    {4072, 0x0343, 0, 6512, 4870, DdrLevelCode::Talo, false, false},
    oddRowStarts({4078, 0xC534, 1, 3016, 3028, DdrLevelCode::Talo, false, false}),
    oddRowStarts({4079, 0xC493, 0, 3016, 3028, DdrLevelCode::Talo, false, false}),
};

}  // namespace

const CooledModel* findLaterCooledModel(uint32_t typeCode) {
    for (const CooledModel& m : kLaterModels) {
        if (m.type == typeCode) return &m;
    }
    return nullptr;
}

}  // namespace sim
