// The geometry-only models' tables: availability, ranges and bin rows
// (packet size, bin, image where the row sets it, effective area, overscan
// area, join strip). A row is taken only when both factors equal its bin;
// anything else takes the last (fallback) row.
#include "cameras/ccd/GeometryModels.h"

namespace geometry {
namespace {

constexpr uint64_t bit(uint32_t id) { return uint64_t{1} << id; }

constexpr uint64_t BASIC = bit(CONTROL_GAIN) | bit(CONTROL_EXPOSETIME) | bit(CAM_BIN1X1MODE) | bit(CAM_BIN2X2MODE) |
                           bit(CAM_BIN4X4MODE) | bit(CAM_SINGLEFRAME) | bit(CAM_TRIGERFUNCTION);
constexpr uint64_t COOLING = bit(CONTROL_COOLTEMP) | bit(CONTROL_COOLPWM) | bit(CONTROL_COOLPWMSET);
constexpr int32_t NOT_OFFERED = -1, PATTERN = -2;
constexpr double NONE = -1;  // a range whose maximum is below its minimum is not offered

constexpr GeometryModel::Range gain(double max) { return {CONTROL_GAIN, 0, max, 1}; }
constexpr GeometryModel::Range EXPOSURE = {CONTROL_EXPOSETIME, 1000, 3.6e9, 1000};
constexpr GeometryModel::Range PWMSET = {CONTROL_COOLPWMSET, 0, 255, 1};
constexpr GeometryModel::Range DEGREES = {CONTROL_COOLTEMP, -50, 50, 0.5};
constexpr GeometryModel::Range PWM = {CONTROL_COOLPWM, 0, 255, 1};
constexpr GeometryModel::Range COOLER = {CONTROL_COOLER, -50, 50, 0.5};
constexpr GeometryModel::Range NO_RANGE = {0, 0, NONE, 0};

constexpr GeometryArea E1 = {30, 12, 1000, 1000}, O1 = {1000, 11, 30, 1000};
constexpr GeometryArea E2 = {20, 20, 1000, 1000}, O2 = {1000, 15, 20, 1000};
constexpr GeometryArea E4 = {16, 11, 600, 600}, O4 = {600, 7, 5, 600};
constexpr GeometryBinRow HELIO_22 = {7168, 2, 1792, 1287, {24, 17, 1668, 1248}, {1750, 15, 20, 1200}, {}};
constexpr GeometryBinRow HELIO_FALLBACK = {1024, 4, 896, 644, {16, 11, 832, 624}, {876, 7, 5, 600}, {}};
constexpr GeometryBinRow NO_ROW = {0, 0, 0, 0, {}, {}, {}};

}  // namespace

const GeometryModel HELIOK49G_MODEL = {
    "HELIOK49G", 3584, 2574, 17.96, 13.52, 5.4, false, true, true, true, true, true, 1, true, false,
    BASIC | bit(CONTROL_COOLER) | bit(CONTROL_CFWORDER) | bit(CONTROL_CFWSLOTSNUM) | bit(CAM_SHUTTER), NOT_OFFERED,
    {gain(511), EXPOSURE, PWMSET, NO_RANGE, NO_RANGE, NO_RANGE},
    {{7168, 1, 3584, 2574, {40, 40, 3336, 2496}, {3486, 30, 30, 2450}, {}}, HELIO_22, NO_ROW, HELIO_FALLBACK},
};

const GeometryModel ZRVK84G_MODEL = {
    "ZRVK84G", 3378, 2560, 17.96, 13.52, 5.4, false, true, true, false, false, false, 2, false, false,
    BASIC | COOLING | bit(CONTROL_COOLER) | bit(CAM_SHUTTER) | bit(CAM_ISCOLOR), 3,
    {gain(100), EXPOSURE, DEGREES, PWM, PWMSET, COOLER},
    {{7168, 1, 3392, 2560, E1, O1, {1688, 0, 16, 2560}},
     {7168, 2, 1696, 1280, E2, O2, {1688, 0, 16, 2560}},
     NO_ROW,
     {1024, 4, 848, 640, E4, O4, {1688, 0, 16, 2560}}},
};

const GeometryModel ZRVK27G_MODEL = {
    "ZRVK27G", 4960, 3328, 17.96, 13.52, 5.4, false, false, false, false, false, false, 1, false, false,
    BASIC, NOT_OFFERED,
    {gain(510), EXPOSURE, PWMSET, NO_RANGE, NO_RANGE, NO_RANGE},
    {{0, 1, 0, 0, E1, O1, {2489, 0, 142, 3328}},
     {0, 2, 0, 0, E2, O2, {2489, 0, 144, 1664}},
     {1024, 4, 0, 0, E4, O4, {2489, 0, 144, 832}},
     {1024, 8, 0, 0, E4, O4, {2489, 0, 144, 416}}},
};

const GeometryModel ZRVK91G_MODEL = {
    "ZRVK91G", 3584, 2728, 17.96, 13.52, 5.4, false, false, false, false, true, true, 2, false, false,
    BASIC | bit(CAM_ISCOLOR), PATTERN,
    {gain(510), EXPOSURE, PWMSET, NO_RANGE, NO_RANGE, NO_RANGE},
    {{0, 1, 0, 0, E1, O1, {1732, 0, 120, 2728}},
     {0, 2, 0, 0, E2, O2, {1732, 0, 120, 1364}},
     NO_ROW,
     {1024, 4, 0, 0, E4, O4, {1732, 0, 128, 682}}},
};

const GeometryModel ZRVK60GX_MODEL = {
    "ZRVK60GX", 1280, 1024, 17.96, 13.52, 5.4, false, false, false, false, true, true, 2, false, false,
    BASIC | COOLING | bit(CONTROL_COOLER) | bit(CAM_ISCOLOR), PATTERN,
    {gain(510), EXPOSURE, DEGREES, PWM, PWMSET, COOLER},
    {{0, 1, 0, 0, E1, O1, {0, 0, 0, 1024}},
     {0, 2, 0, 0, E2, O2, {0, 0, 0, 1024}},
     NO_ROW,
     {1024, 4, 0, 0, E4, O4, {0, 0, 0, 1024}}},
};

const GeometryModel ZRVK62GX_MODEL = {
    "ZRVK62GX", 8400, 6220, 49.1, 36.8, 6.0, true, true, true, true, true, false, 1, false, true,
    BASIC | COOLING | bit(CONTROL_COOLER), NOT_OFFERED,
    {gain(511), EXPOSURE, {CONTROL_COOLTEMP, 0, 255, 1}, PWMSET, COOLER, NO_RANGE},
    {{0, 1, 8400, 6220, {40, 40, 3336, 2496}, {1000, 11, 30, 1000}, {}}, HELIO_22, NO_ROW, HELIO_FALLBACK},
};

}  // namespace geometry
