// The controls the large cooled classes that send their whole output offer
// and their limits (the frame memory's switch takes 0 and 1 on each), on
// camera objects that reach no camera: the offered ids as a set
// (CAM_BAYERTYPE answering the pattern or failing), and each limit, with
// the ids the class's table leaves out or the class does not offer failing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cameras/cooled/ZRVK32PRO.h"
#include "cameras/cooled/ZRVK35.h"
#include "cameras/cooled/ZRVK36.h"
#include "cameras/cooled/ZRVK39.h"
#include "cameras/cooled/ZRVK65.h"
#include "cameras/cooled/ZRVK83.h"
#include "cameras/cooled/ZRVK93.h"
#include "cameras/cooled/ZRVK93PRO.h"
#include "zorvex.h"

namespace {

struct LimitRow {
    uint32_t id;
    double min, max, step;
};

struct ListsRow {
    const char* name;
    std::unique_ptr<ZRVBASE> (*make)();
    std::vector<uint32_t> offered;
    uint32_t bayer;
    std::vector<LimitRow> limits;
    std::vector<uint32_t> noLimits;
};

template <class Camera>
std::unique_ptr<ZRVBASE> makeCamera() {
    return std::make_unique<Camera>();
}

TEST(CooledModelLists, OfferedControlsAndLimits) {
    const LimitRow brightness{CONTROL_BRIGHTNESS, -1, 1, 0.1}, gamma{CONTROL_GAMMA, 0, 2, 0.1},
        bits{CONTROL_BITSMODE, 8, 16, 8}, cooler{CONTROL_COOLER, -50, 50, 0.5},
        hour{CONTROL_EXPOSETIME, 1, 3.6e9, 1}, traffic{CONTROL_USBTRAFFIC, 0, 255, 1}, pwm{CONTROL_COOLPWM, 0, 255, 1},
        power{CONTROL_COOLPWMSET, 0, 255, 1}, temperature{CONTROL_COOLTEMP, -50, 50, 0.5}, ddr{CONTROL_DDR, 0, 1, 1};
    const std::vector<uint32_t> k93Offered = {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 48, 57, 58, 60, 62};
    const std::vector<LimitRow> k93Limits = {brightness, gamma, bits, cooler, ddr, hour, pwm, temperature,
                                             {CONTROL_GAIN, 0, 279, 1}, {CONTROL_OFFSET, 0, 67, 1}};
    const std::vector<uint32_t> k93NoLimits = {CONTROL_WBRED, CONTROL_USBTRAFFIC, 11, 13, 17};
    const auto with = [](std::vector<LimitRow> limits, const LimitRow& more) {
        limits.push_back(more);
        return limits;
    };
    const ListsRow rows[] = {
        {"ZRVK32PRO",
         makeCamera<ZRVK32PRO>,
         {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 36, 48, 57, 58, 60, 62},
         ZORVEX_ERROR,
         {brightness, gamma, bits, cooler, ddr, {CONTROL_GAIN, 0, 255, 1}, {CONTROL_COOLPWMSET, 0, 255, 1},
          {CONTROL_OFFSET, 0, 870, 1}, {CONTROL_EXPOSETIME, 50, 3e8, 100}, {CONTROL_SPEED, 0, 1, 1}},
         {CONTROL_WBRED, CONTROL_USBTRAFFIC, 11, 13, 17}},
        {"ZRVK83",
         makeCamera<ZRVK83>,
         {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 36, 42, 48, 57, 58, 60, 62, 63},
         ZORVEX_ERROR,
         {brightness, gamma, bits, cooler, ddr, {CONTROL_GAIN, 0, 278, 1}, {CONTROL_OFFSET, 0, 31, 1},
          {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, 3, 1}, {CONTROL_COOLPWMSET, 0, 255, 1}},
         {CONTROL_WBRED, CONTROL_USBTRAFFIC, 11, 13}},
        {"ZRVK35",
         makeCamera<ZRVK35>,
         {0, 1, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 19, 21, 22, 34, 35, 44, 48, 57, 58, 59},
         4,
         {brightness, gamma, bits, cooler, ddr, {CONTROL_GAIN, 0, 702, 1}, {CONTROL_OFFSET, 0, 3000, 1},
          {CONTROL_EXPOSETIME, 50, 3e8, 100}, {CONTROL_SPEED, 0, 3, 1}, {CONTROL_USBTRAFFIC, 0, 60, 1},
          {CONTROL_COOLPWM, 0, 255, 1}},
         {CONTROL_WBBLUE, 11, 13, 17}},
        {"ZRVK36",
         makeCamera<ZRVK36>,
         {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 42, 48, 58},
         ZORVEX_ERROR,
         {brightness, gamma, bits, cooler, ddr, hour, {CONTROL_GAIN, 0, 278, 1}, {CONTROL_OFFSET, 0, 31, 1},
          {CONTROL_SPEED, 0, 3, 1}, power},
         {CONTROL_WBRED, CONTROL_USBTRAFFIC, CONTROL_COOLTEMP, CONTROL_COOLPWM, 11}},
        {"ZRVK93", makeCamera<ZRVK93>, k93Offered, ZORVEX_ERROR, with(k93Limits, {CONTROL_SPEED, 0, 4, 1}), k93NoLimits},
        {"ZRVK93PRO",
         makeCamera<ZRVK93PRO>,
         {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 36, 48, 57, 58, 60, 62},
         ZORVEX_ERROR,
         with(k93Limits, {CONTROL_SPEED, 0, 3, 1}),
         k93NoLimits},
        {"ZRVK39",
         makeCamera<ZRVK39>,
         {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 42, 48, 57, 58, 60, 62},
         ZORVEX_ERROR,
         {brightness, gamma, bits, cooler, ddr, hour, {CONTROL_GAIN, 0, 263, 1}, {CONTROL_OFFSET, 0, 31, 1},
          {CONTROL_SPEED, 0, 4, 1}, power},
         {CONTROL_WBRED, CONTROL_USBTRAFFIC, CONTROL_COOLTEMP, CONTROL_COOLPWM, 11}},
        {"ZRVK65",
         makeCamera<ZRVK65>,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 18, 21, 22, 34, 35, 48, 57, 58, 59},
         4,
         {brightness, gamma, bits, cooler, ddr, traffic, pwm, temperature, {CONTROL_WBGREEN, 1, 239, 1},
          {CONTROL_EXPOSETIME, 50, 3.6e9, 1}, {CONTROL_GAIN, 0, 3624, 1}, {CONTROL_OFFSET, 0, 80, 1}},
         {CONTROL_SPEED, 11, 13, 17}},
    };
    for (const ListsRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ZRVBASE> camera = row.make();
        std::vector<uint32_t> offered;
        for (uint32_t id = 0; id < 70; ++id) {
            if (id != CAM_BAYERTYPE && camera->IsChipHasFunction(id) == 0) offered.push_back(id);
        }
        EXPECT_EQ(offered, row.offered);
        EXPECT_EQ(camera->IsChipHasFunction(CAM_BAYERTYPE), row.bayer);
        for (const LimitRow& l : row.limits) {
            SCOPED_TRACE(l.id);
            double mn = 7, mx = 7, step = 7;
            EXPECT_EQ(camera->GetControlMinMaxStepValue(l.id, &mn, &mx, &step), 0u);
            EXPECT_EQ(std::vector<double>({mn, mx, step}), std::vector<double>({l.min, l.max, l.step}));
        }
        for (uint32_t id : row.noLimits) {
            double mn = 0, mx = 0, step = 0;
            EXPECT_EQ(camera->GetControlMinMaxStepValue(id, &mn, &mx, &step), ZORVEX_ERROR) << id;
        }
    }
}

}  // namespace
