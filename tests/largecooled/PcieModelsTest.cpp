// The cameras behind the PCIe card as imaging programs use them, through the
// C API: open, init, a 1 ms exposure and a read with no stream-mode, bin or
// region call deliver the whole image; a live start on the camera initialised
// for single frames switches it as a mode change and an init would, and a
// single exposure after the live stop switches it back, keeping the region
// in force. The cooler they offer regulates.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

class PcieModelLargeSensor : public LargeCooled, public ::testing::WithParamInterface<PcieModel> {
protected:
    // Found by the scan, opened and initialised, nothing else set.
    void openPlain() {
        ASSERT_NO_FATAL_FAILURE(openPcie(GetParam()));
        // The single-frame set-up sleeps for its exposure preset.
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
    }

    // The whole image from the sensor's first row, at the depth: the first
    // row aside, where a camera without margins has its frame counter (spread
    // over its lanes).
    void expectWholeImage(const Picture& p, uint32_t bits) {
        const Model& m = GetParam().model;
        ASSERT_EQ(p.width, m.width);
        ASSERT_EQ(p.height, m.height);
        ASSERT_EQ(p.bpp, bits);
        EXPECT_GE(expectPcieSensor(p, 1, 0, firstRow(m, 0) + m.top, [](uint32_t, uint32_t j) { return j == 0; }), 0);
    }

    void expectSingle() {
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        expectWholeImage(p, 16);
    }
};

TEST_P(PcieModelLargeSensor, PlainFlowDeliversTheWholeImageSingleAndLive) {
    ASSERT_NO_FATAL_FAILURE(openPlain());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle());

    // The live start's mode change gives live video's own depth: the
    // program set none.
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholeImage(p, 8));
    EXPECT_EQ(StopZORVEXLive(h), 0u);

    // The exposure set before the switches is the one sent.
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 1000);
    ASSERT_NO_FATAL_FAILURE(expectSingle());
}

// Depth, bin and region set on the camera initialised for single frames: the
// live start that switches its mode keeps them. The region starts at an odd
// row, which the 9600 x 6422 sensor reads from the row above.
TEST_P(PcieModelLargeSensor, LiveStartKeepsTheRegionSetBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(openPlain());
    const Region r{64, 11, 640, 480};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectTwoLiveFrames(GetParam().model, r));
}

// The camera-side cooler over the card's tunnel: a target is taken and held,
// a fixed power is taken, and the temperature read is the camera's.
TEST_P(PcieModelLargeSensor, CoolerRegulatesTowardItsTarget) {
    ASSERT_NO_FATAL_FAILURE(openPlain());
    ASSERT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), 0u);
    ASSERT_NO_FATAL_FAILURE(expectCoolerRegulatesToward(-10));
}

INSTANTIATE_TEST_SUITE_P(Models, PcieModelLargeSensor, ::testing::Values(K42C_PCIE, TALOM_PCIE, K93PRO_PCIE),
                         [](const ::testing::TestParamInfo<PcieModel>& info) {
                             const std::string prefix = info.param.prefix;
                             return prefix.substr(0, prefix.find('-'));
                         });

}  // namespace
