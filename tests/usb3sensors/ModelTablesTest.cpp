// What the model classes of the uncooled sensor families answer about their
// controls where the answer is a decision, not a copy of a table: the
// colour/mono split, the controls a model does not have, the limits of an
// id it does not know, and the family bases, which have no table of their own.
#include <functional>
#include <memory>
#include <vector>

#include "SensorFixture.h"
#include "cameras/usb3/ZRVG3K63C.h"

namespace {

using namespace sensortest;

// An id no control has.
constexpr uint32_t UNKNOWN_ID = 0xFFFF;

struct ModelRow {
    const char* name;
    const char* logged;  // the class an availability question logs, or null
    std::function<std::unique_ptr<ZRVBASE>()> make;
    int32_t type;
    uint32_t colour;  // IsChipHasFunction(CAM_ISCOLOR): 0, or FAILED for mono
    uint32_t whiteBalance;  // ... (CONTROL_WBRED)
    uint32_t bayer;         // ... (CAM_BAYERTYPE): the pattern, or FAILED
    std::vector<uint32_t> absent;  // controls the model does not have
    uint32_t noLimits;             // a known id GetControlMinMaxStepValue refuses
};

template <class C>
std::function<std::unique_ptr<ZRVBASE>()> maker() {
    return [] { return std::make_unique<C>(); };
}

const ModelRow MODELS[] = {
    {"ZRVG3K11C", "ZRVG3K11C", maker<ZRVG3K11C>(), 4013, 0, 0, 4, {CONTROL_COOLER, CONTROL_SPEED, CONTROL_LPMODE},
     CONTROL_COOLTEMP},
    {"ZRVG3K25C", "ZRVG3K25C", maker<ZRVG3K25C>(), 4019, 0, 0, 1, {CONTROL_CFWSLOTSNUM}, UNKNOWN_ID},
    {"ZRVG3K80C", "ZRVG3K80C", maker<ZRVG3K80C>(), 4007, 0, 0, 1,
     {CONTROL_COOLER, CONTROL_SPEED, CAM_BIN3X3MODE, CAM_GPSON}, CONTROL_CFWSLOTSNUM},
    {"ZRVG3K80M", nullptr, maker<ZRVG3K80M>(), 4008, FAILED, FAILED, FAILED,
     {CONTROL_COOLER, CONTROL_SPEED, CAM_BIN3X3MODE, CAM_GPSON}, CONTROL_CFWSLOTSNUM},
    {"ZRVG3K96C", "ZRVG3K96C", maker<ZRVG3K96C>(), 4025, 0, 0, 1, {CONTROL_COOLER, CONTROL_LPMODE}, UNKNOWN_ID},
    {"ZRVG3K96M", "ZRVG3K96M", maker<ZRVG3K96M>(), 4026, FAILED, FAILED, FAILED, {CONTROL_COOLER, CONTROL_LPMODE},
     UNKNOWN_ID},
    // Colour without white balance, and neither depth offered.
    {"ZRVG3K63C", "ZRVG3K63C", maker<ZRVG3K63C>(), 4031, 0, FAILED, 4,
     {CONTROL_OFFSET, CAM_BITS8, CAM_BITS16, CONTROL_SPEED, CONTROL_COOLER}, CONTROL_GAMMA},
};

void PrintTo(const ModelRow& r, std::ostream* os) { *os << r.name; }

class SensorModels : public testing::TestWithParam<ModelRow> {};

TEST_P(SensorModels, ColourSplitAndControlsItDoesNotHave) {
    const ModelRow& r = GetParam();
    test::LogCapture log;
    std::unique_ptr<ZRVBASE> model = r.make();
    model->camtype = r.type;
    EXPECT_EQ(model->IsChipHasFunction(CONTROL_GAIN), 0u);
    EXPECT_EQ(model->IsChipHasFunction(CAM_ISCOLOR), r.colour);
    EXPECT_EQ(model->IsChipHasFunction(CONTROL_WBRED), r.whiteBalance);
    EXPECT_EQ(model->IsChipHasFunction(CAM_BAYERTYPE), r.bayer);
    for (uint32_t c : r.absent) EXPECT_EQ(model->IsChipHasFunction(c), FAILED) << c;
    EXPECT_EQ(model->IsChipHasFunction(UNKNOWN_ID), FAILED);
    if (r.logged != nullptr) {
        EXPECT_TRUE(log.hasLine(std::string("ZORVEX|") + r.logged + "|IsChipHasFunction|IsChipHasFunction"));
    }

    for (uint32_t id : {r.noLimits, UNKNOWN_ID}) {
        double min = 7, max = 7, step = 7;
        EXPECT_EQ(model->GetControlMinMaxStepValue(id, &min, &max, &step), FAILED) << id;
        EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({7, 7, 7})) << "untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SensorModels, testing::ValuesIn(MODELS),
                         [](const testing::TestParamInfo<ModelRow>& info) { return std::string(info.param.name); });

// A family base offers nothing: its models hold the tables.
TEST(SensorFamilyBases, OfferNoControl) {
    test::LogCapture log;
    EXPECT_EQ(ZRVG3K11BASE().IsChipHasFunction(CONTROL_GAIN), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|IsChipHasFunction|Not implemented"));
    EXPECT_EQ(ZRVG3K25BASE().IsChipHasFunction(CONTROL_GAIN), FAILED);
    EXPECT_EQ(ZRVG3K96BASE().IsChipHasFunction(CONTROL_GAIN), FAILED);
}

}  // namespace
