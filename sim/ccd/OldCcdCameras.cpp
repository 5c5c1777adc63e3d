#include "sim/ccd/OldCcdCameras.h"

namespace sim {
namespace {

struct OldCcdRow {
    uint32_t typeCode;
    uint16_t productId;
    uint8_t bulkIn;
    bool newer;  // newer firmware: two block sends, samples in host order
    uint16_t vendorId = 0x1618;
};

constexpr OldCcdRow kOldCcdRows[] = {
    {895, 0x6741, 0x82, false},
    {896, 0x6941, 0x82, false},
    {897, 0x8141, 0x82, false},
    {891, 0x6005, 0x82, false},
    {893, 0x1001, 0x82, false},
    {613, 0x1201, 0x82, false},
    {892, 0x8301, 0x86, true},
    {453, 0x6003, 0x82, false},
    {400, 0x6001, 0x82, false},
    {898, 0x1501, 0x86, true},
    {16, 0x1601, 0x86, true},
    {905, 0x8303, 0x86, true},
    {894, 0x1111, 0x86, true},
    {220, 0x2851, 0x82, false},
    {60, 0x025A, 0x82, false},
    {221, 0x2971, 0x82, false, 0x16C0},
    {70, 0x4023, 0x82, false},
};

}  // namespace

std::optional<OldCcdCameraConfig> oldCcdConfig(uint32_t typeCode) {
    for (const OldCcdRow& r : kOldCcdRows) {
        if (r.typeCode != typeCode) continue;
        OldCcdCameraConfig c;
        c.vendorId = r.vendorId;
        c.productId = r.productId;
        c.bulkIn = r.bulkIn;
        c.newPacking = r.newer;
        c.hostOrder = r.newer;
        return c;
    }
    return std::nullopt;
}

std::shared_ptr<OldCcdCamera> makeOldCcdCamera(uint32_t typeCode) {
    const std::optional<OldCcdCameraConfig> config = oldCcdConfig(typeCode);
    return config ? std::make_shared<OldCcdCamera>(*config) : nullptr;
}

}  // namespace sim
