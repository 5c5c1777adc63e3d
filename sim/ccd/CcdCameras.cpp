// Product ids with a stream format; the numeric-order wheel models.
#include "sim/ccd/CcdCameras.h"

namespace sim {
namespace {

struct CcdRow {
    uint32_t type;
    uint16_t productId;
    uint32_t slots;
    bool numeric;
};

constexpr CcdRow kRows[] = {
    {890, 0x8311, 9, true},  {899, 0x1651, 9, true},  {900, 0x8323, 7, false}, {930, 0x9001, 7, false},
    {901, 0x1623, 7, false}, {902, 0x1671, 9, true},  {907, 0x2951, 9, true},  {916, 0x6953, 8, false},
    {903, 0xA815, 8, false}, {906, 0x1633, 7, false},
};

}  // namespace

std::shared_ptr<CcdCamera> makeCcdCamera(uint32_t typeCode) {
    for (const CcdRow& r : kRows) {
        if (r.type != typeCode) continue;
        CcdCameraConfig c;
        c.productId = r.productId;
        c.wheelSlots = r.slots;
        c.numericWheel = r.numeric;
        return std::make_shared<CcdCamera>(c);
    }
    return nullptr;
}

}  // namespace sim
