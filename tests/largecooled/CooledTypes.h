// Every large cooled type, over USB and behind the PCIe card, as a row the
// suites that run over the whole family share: the images its inits leave,
// where a region's pixels lie in the coordinate pattern the simulated
// camera sends, and the bits its samples carry; and the fixture that opens
// one in a stream mode and tells which frame a picture is.
#pragma once

#include <string>

#include "LargeCooledFixture.h"
#include "sim/camera/FrameTimes.h"

namespace largecooled {

// Where sensor pixel (0, 0) of the coordinate pattern lies for a region's
// unbinned (x, y) on the image an init in that mode leaves: the sensor
// column is x + col, the row y + row.
struct Origin {
    uint32_t col = 0, row = 0;
};

struct Size {
    uint32_t width = 0, height = 0;
};

struct CooledType {
    const char* name;      // each opens a large sensor; one of each road is threaded
    uint32_t type;         // of the USB model, or the PCIe model's class
    uint16_t pcieProduct;  // 0: over USB
    bool pcieColour;
    const char* prefix;
    Size singleImage, liveImage;  // what an init in each mode leaves
    Origin live, single;
    uint32_t liveSignificant;  // bits of a 16-bit live sample
    // 8-bit single frames made of the high bytes of the 16-bit samples the
    // camera sends, binned after.
    bool singleHostEight = false;
};

inline void PrintTo(const CooledType& r, std::ostream* os) { *os << r.name; }

constexpr Origin AT_ZERO{};
// The 9600-column sensors start the window 25 rows down and show 34 rows of
// margin first; the 14304-column family 81 and 92. After an init in live
// mode a camera whose live image is smaller counts regions from its corner.
constexpr Origin K42_ROWS{0, 59}, TALO_ROWS{0, 173};
constexpr Size K42_IMAGE{9600, 6422}, TALO_IMAGE{14304, 10748}, K93_IMAGE{4096, 4118}, K99_IMAGE{3008, 3028};

const CooledType COOLED_TYPES[] = {
    {"K65LargeSensor", 4054, 0, false, "ZRVK65-", {4212, 2850}, {4164, 2796}, {48, 28}, AT_ZERO, 16, true},
    {"K39LargeSensor", 4055, 0, false, "ZRVK39-", {4096, 2048}, {4096, 2048}, AT_ZERO, AT_ZERO, 16},
    {"K93LargeSensor", 4056, 0, false, "ZRVK93-", K93_IMAGE, K93_IMAGE, AT_ZERO, AT_ZERO, 12},
    {"K35LargeSensor", 4057, 0, false, "ZRVK35-", {2496, 2080}, {2456, 2068}, {8, 12}, AT_ZERO, 16},
    {"K32PROLargeSensor", 4058, 0, false, "ZRVK32PRO-", {4096, 2048}, {4096, 2048}, AT_ZERO, AT_ZERO, 16},
    {"K83LargeSensor", 4059, 0, false, "ZRVK83-", {7936, 6134}, {7936, 6134}, AT_ZERO, AT_ZERO, 16},
    {"K58LargeSensor", 4060, 0, false, "ZRVK58-", TALO_IMAGE, TALO_IMAGE, AT_ZERO, AT_ZERO, 16},
    {"K42CLargeSensor", 4062, 0, false, "ZRVK42C-", K42_IMAGE, K42_IMAGE, K42_ROWS, K42_ROWS, 16},
    {"K42MLargeSensor", 4063, 0, false, "ZRVK42M-", K42_IMAGE, K42_IMAGE, K42_ROWS, K42_ROWS, 16},
    {"K36LargeSensor", 4064, 0, false, "ZRVG3K36-", {2112, 2048}, {2112, 2048}, AT_ZERO, AT_ZERO, 16},
    {"K58MTaloLargeSensor", 4066, 0, false, "ZRVK58M-", TALO_IMAGE, TALO_IMAGE, TALO_ROWS, TALO_ROWS, 16},
    {"K58CTaloLargeSensor", 4067, 0, false, "ZRVK58C-", TALO_IMAGE, TALO_IMAGE, TALO_ROWS, TALO_ROWS, 16},
    {"K23CLargeSensor", 4069, 0, false, "ZRVK23C-", {6280, 4210}, {6280, 4210}, K42_ROWS, K42_ROWS, 16},
    {"K82CLargeSensor", 4070, 0, false, "ZRVK82C-", {6104, 4120}, {6072, 4040}, {4, 101}, {0, 41}, 16},
    {"K48LargeSensorThreaded", 4071, 0, false, "ZRVK48-", {1624, 1136}, {1624, 1136}, AT_ZERO, AT_ZERO, 16},
    {"K88LargeSensor", 4072, 0, false, "ZRVK88-", {6512, 4870}, {6512, 4870}, AT_ZERO, AT_ZERO, 16},
    {"K93PROLargeSensor", 4073, 0, false, "ZRVK93PRO-", K93_IMAGE, K93_IMAGE, AT_ZERO, AT_ZERO, 12},
    {"K54CLargeSensor", 4078, 0, false, "ZRVK54C-", K99_IMAGE, {3008, 3008}, {0, 35}, {0, 21}, 16},
    {"K99MLargeSensor", 4079, 0, false, "ZRVK99M-", K99_IMAGE, {3008, 3008}, {0, 35}, {0, 21}, 16},
    {"K42CPcieLargeSensorThreaded", 4062, 0xC603, true, "ZRVK42CPCIE-", K42_IMAGE, K42_IMAGE, K42_ROWS, K42_ROWS,
     16},
    {"K93PROPcieLargeSensor", 4073, 0x4043, false, "ZRVK93PPCIE-", K93_IMAGE, K93_IMAGE, AT_ZERO, AT_ZERO, 12},
};

inline std::string cooledTypeName(const ::testing::TestParamInfo<CooledType>& info) { return info.param.name; }

class CooledTypeCapture : public LargeCooled, public ::testing::WithParamInterface<CooledType> {
protected:
    const CooledType& row() const { return GetParam(); }

    // Plugged, opened and, unless `mode` is negative, set to the stream
    // mode and initialised.
    void openType(int mode) {
        if (row().pcieProduct != 0) {
            ASSERT_NO_FATAL_FAILURE(openPcie({{}, row().pcieProduct, row().pcieColour, row().prefix}));
        } else {
            ASSERT_NO_FATAL_FAILURE(plugAndOpen(row().type, "0123"));
            ASSERT_EQ(std::string(id).rfind(row().prefix, 0), 0u) << id;
        }
        if (mode >= 0) {
            ASSERT_NO_FATAL_FAILURE(initIn(static_cast<uint32_t>(mode)));
        }
    }

    uint32_t framesMade() const {
        return row().pcieProduct != 0 ? sim::cooledPcieRecord(*device).framesMade : simcam->framesMade();
    }

    // The frame the picture of binned region r shows, on the image an init
    // in live mode (`liveInit`) or for single frames left, read live or
    // single; -1 when none does.
    int64_t frameShown(const Picture& p, uint32_t bin, const Region& r, bool liveInit, bool live,
                       const test::Overwritten& overwritten = nullptr) const {
        return test::frameOf(p, framesMade(), shownRule(p, bin, r, liveInit, live), overwritten);
    }

    // frameShown among the frames the camera sent (its record): 8-bit samples
    // repeat every 256 frames, and a camera that makes frames faster than
    // they are read drops many, one of which would show the same samples.
    int64_t frameSent(const Picture& p, uint32_t bin, const Region& r, bool liveInit, bool live) const {
        const test::SampleRule rule = shownRule(p, bin, r, liveInit, live);
        const test::SampleRule sent = [rule](uint32_t i, uint32_t j, uint32_t n) {
            sim::FrameTime t;
            return sim::frameTime(n, &t) ? rule(i, j, n) : ~0u;
        };
        return test::frameOf(p, framesMade(), sent);
    }

    // What sample (i, j) of such a picture is in frame n.
    test::SampleRule shownRule(const Picture& p, uint32_t bin, const Region& r, bool liveInit, bool live) const {
        const Origin o = liveInit ? row().live : row().single;
        const uint32_t x0 = r.x * bin + o.col, y0 = r.y * bin + o.row;
        if (!live && p.bpp == 8 && row().singleHostEight) {
            return test::binnedSensorAfterLead(8, 16, bin, x0, y0, {0, 0, true}, true);
        }
        const uint32_t significant = live && p.bpp == 16 ? row().liveSignificant : 16;
        return test::binnedSensor(p.bpp, significant, bin, x0, y0);
    }

    bool offered(uint32_t control) { return IsZORVEXControlAvailable(h, control) == 0; }
};

}  // namespace largecooled
