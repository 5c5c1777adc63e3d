// Every model of the table, plugged by its type code alone (as ZORVEX_SIM
// and ZSIM_PlugCamera plug it), is found and opens as its class: its id
// carries the model's prefix and GetZORVEXModel answers the model. The
// cameras behind the PCIe card, plugged so, deliver the frames of their class.
#include <set>

#include "LargeCooledFixture.h"
#include "sdk/ModelFactory.h"
#include "zorvex_sim.h"

namespace {

using namespace largecooled;

class PluggedByCodeLargeSensor : public LargeCooled {
protected:
    // Plugs the camera of the code, scans and opens it; false (and nothing
    // else) when no simulated camera has the code.
    bool plugAndOpenByCode(uint32_t type) {
        if (ZSIM_PlugCamera(type, nullptr) != 0) return false;
        EXPECT_EQ(InitZORVEXResource(), 0u);
        EXPECT_EQ(ScanZORVEX(), 1u);
        EXPECT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        EXPECT_NE(h, nullptr);
        return true;
    }

    void closeAndUnplug() {
        if (h != nullptr) {
            EXPECT_EQ(CloseZORVEX(h), 0u);
        }
        h = nullptr;
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        ZSIM_UnplugAll();
    }
};

TEST_F(PluggedByCodeLargeSensor, EveryModelPluggedByItsCodeOpensAsItsClass) {
    size_t count = 0;
    const ModelRow* table = ModelTable(&count);
    std::set<uint32_t> seen;
    int opened = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t type = table[i].type;
        if (!seen.insert(type).second) continue;
        SCOPED_TRACE(type);
        if (!plugAndOpenByCode(type)) continue;
        // A code shared by a colour and a mono model plugs the colour one.
        const std::string prefix = FindModelRow(type, 1)->prefix;
        EXPECT_EQ(std::string(id).rfind(prefix, 0), 0u) << id;
        char model[ZORVEX_ID_LENGTH] = {};
        EXPECT_EQ(GetZORVEXModel(id, model), 0u);
        EXPECT_EQ(model + std::string("-"), prefix);
        ASSERT_NO_FATAL_FAILURE(closeAndUnplug());
        ++opened;
    }
    // The simulated models (all but a few older ones) were tried.
    EXPECT_GE(opened, 97);
}

// A 64 x 64 region of a 1 ms single frame, the whole image bound to the
// read's limit: a camera that never sends fails it.
class PcieCodeLargeSensor : public PluggedByCodeLargeSensor, public ::testing::WithParamInterface<PcieModel> {};

TEST_P(PcieCodeLargeSensor, PluggedByItsCodeDeliversTheFramesOfItsClass) {
    const PcieModel& m = GetParam();
    ASSERT_TRUE(plugAndOpenByCode(uint32_t{0x6618} << 16 | m.product));
    ASSERT_EQ(std::string(id).rfind(m.prefix, 0), 0u) << id;
    device = sim::SimBus::instance().devices().at(0);
    platform::clock::setScale(50);
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::setScale(1);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 64, 64}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 3000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(p.width, 64u);
    EXPECT_EQ(p.height, 64u);
    EXPECT_GE(expectPcieSensor(p, 1, 0, firstRow(m.model, 0) + m.model.top, [](uint32_t, uint32_t j) { return j == 0; }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Codes, PcieCodeLargeSensor, ::testing::Values(K42C_PCIE, TALOC_PCIE, K93PRO_PCIE),
                         [](const ::testing::TestParamInfo<PcieModel>& info) {
                             const std::string prefix = info.param.prefix;
                             return prefix.substr(0, prefix.find('-'));
                         });

}  // namespace
