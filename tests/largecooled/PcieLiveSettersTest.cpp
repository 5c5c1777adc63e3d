// A capture program's UI thread changes the binning, the region and the
// depth of the PCIe ZRVK42C while its capture thread reads live frames out
// of the card's block FIFO: every frame delivered is reported and cut with
// one geometry, the reported size's.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

struct LiveGeometry {
    uint32_t bits, bin;
    Region region;  // binned
};

// Regions on the image at either binning, their row counts far apart, so
// that no frame of one has the other's length.
const LiveGeometry LIVE_GEOMETRIES[] = {{8, 1, {64, 10, 640, 480}}, {16, 2, {100, 80, 96, 150}}};

class PcieLiveSettersLargeSensor : public LargeCooled {
protected:
    void apply(const LiveGeometry& g) {
        EXPECT_EQ(SetZORVEXBinMode(h, g.bin, g.bin), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, g.region.x, g.region.y, g.region.xsize, g.region.ysize), 0u);
        EXPECT_EQ(SetZORVEXBitsMode(h, g.bits), 0u);
    }

    // The binned region `r` at `bin`, read from the sensor rows the camera
    // was sent.
    bool shows(const Picture& p, uint32_t bin, const Region& r) const {
        if (p.width != r.xsize || p.height != r.ysize) return false;
        const Model& m = K42C_PCIE.model;
        return test::frameOf(p, sim::cooledPcieRecord(*device).framesMade,
                             test::binnedSensor(p.bpp, significantBits, bin, r.x * bin,
                                                firstRow(m, r.y * bin) + m.top)) >= 0;
    }

    // Whether the picture is a geometry's frame at a binning set meanwhile:
    // its region as set, or kept on the sensor through a bin change.
    bool shownByAGeometry(const Picture& p) const {
        for (uint32_t bin : {1u, 2u}) {
            for (const LiveGeometry& g : LIVE_GEOMETRIES) {
                const Region& r = g.region;
                const Region kept{r.x * g.bin / bin, r.y * g.bin / bin, r.xsize * g.bin / bin, r.ysize * g.bin / bin};
                if (shows(p, bin, r) || shows(p, bin, kept)) return true;
            }
        }
        return false;
    }
};

TEST_F(PcieLiveSettersLargeSensor, SettersWhileLiveFramesAreReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K42C_PCIE, ZORVEX_STREAM_LIVE));
    const LiveGeometry& first = LIVE_GEOMETRIES[0];
    ASSERT_NO_FATAL_FAILURE(setUp(first.bits, first.bin, first.region));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    constexpr int FRAMES = 12;
    const int read = readLiveBesideSetters(
        FRAMES, [&](size_t n) { apply(LIVE_GEOMETRIES[n % 2]); },
        [&](const Picture& p) { return shownByAGeometry(p); });
    EXPECT_EQ(read, FRAMES);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace
