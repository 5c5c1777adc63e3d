// The all-types table: every camera type the library builds a class for,
// with the geometry, bin modes and depths its frames show, and the fixture
// that opens one through the C API and checks its pictures against the
// coordinate pattern. The table's suites live in this folder's sources.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/camera/FrameTimes.h"
#include "tests/sensorcapture/SensorCaptureFixture.h"
#include "zorvex_sim.h"

namespace {

using namespace sensorcapture;

enum class Frames {
    Sensor,   // the coordinate pattern of the sensor from the region's origin
    None,     // not read: see the row
    Generic,  // not read here, and the region starts at the camera's origin
};

struct TypeRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    const char* prefix;      // of the camera's id
    uint32_t width, height;  // the image
    std::vector<uint32_t> bins, depths;
    uint32_t significant;  // bits of a 16-bit sample
    Frames frames;
    // The clock's speed while a single frame is taken: a DDR read polls the
    // camera's level every few hundred milliseconds.
    double singleClockScale = 1;
    // Where live mode has an image of its own (0: the same one): its size
    // and its origin on the image the single frames show. After an init in
    // live mode regions are given on it, in either stream mode.
    uint32_t liveWidth = 0, liveHeight = 0, liveX = 0, liveY = 0;
    // The clock's speed for the whole test, where the sensor's frames take long.
    double clockScale = 1;
    // Where sensor pixel (0, 0) of the pattern lies on the image, both roads.
    uint32_t originX = 0, originY = 0;
    // Guide mode switched off at open, where it changes what 16 bits deliver.
    bool guideModeOff = false;
    // A new region reaches the frames only when the stream starts again.
    bool restartOnRegion = false;
    // Where live mode reads other sensor rows than the region's (null: the
    // region's): the first sensor row for the region's unbinned start and height.
    uint32_t (*liveFirstRow)(uint32_t y, uint32_t ysize) = nullptr;
    // Live samples carrying the stream's end marker (null: none), by the
    // unbinned column, the row within the region and the region's height.
    bool (*liveMarker)(uint32_t bits, uint32_t x, uint32_t row, uint32_t rows) = nullptr;
    // The effective area at 1x1 where it is the sensor's, fixed by its
    // margins (size 0: the region in force).
    Region effective{};
    // Zero columns and rows that lead the single-frame image (a readout's
    // margins): the sensor's pattern starts after them.
    uint32_t leadCols = 0, leadRows = 0;
    // 8-bit pictures made on the host from the high byte of 16-bit samples:
    // live frames bin the bytes, single frames the samples.
    bool hostEight = false;
    // False for a second type code of a class whose single frames come out
    // of the camera's DDR as those of its first code: the whole readouts are
    // not read again (its id, regions, live frames and depth changes are).
    bool singleFrames = true;
    // Single frames only: the live exports answer failure (stop too).
    bool singleOnly = false;
    // The effective area the camera's bin-mode table gives (null: as above).
    Region (*effectiveAt)(uint32_t bin) = nullptr;
    // After an init in live mode, where the live image is smaller: the
    // light-sensitive area's part on it, from its corner (null: as after a
    // plain init).
    Region (*liveAreaAt)(uint32_t bin) = nullptr;
    // The effective area is the model's own in each bin mode (its family's
    // tests check it): not compared here.
    bool ownAreas = false;
    // A camera without live video whose stop answers that it has none.
    bool noLive = false;
    // Where the camera takes its stream mode, or the image its regions are
    // given in, at the init, which then presets its own exposure: the init
    // follows every mode change, then this exposure (us) and the region in
    // force.
    bool initOnStreamMode = false;
    double exposureUs = 20000;
    // False where a live frame of the whole image is too large for a test
    // (its single readout is read): live regions are the corner and odd ones.
    bool wholeLiveImage = true;
    // Where the sensor row of a region's unbinned first row y is not y (null:
    // y, or liveFirstRow), by road.
    uint32_t (*firstRow)(uint32_t y, bool live) = nullptr;
    // The effective area by binning where it is not the 1 x 1 area divided.
    Region (*binnedArea)(uint32_t bin) = nullptr;
    // A binned region past the image's right or bottom edge whose size fits
    // is taken (moved back in, or read past the edge), not refused.
    bool binnedEdgeTaken = false;
    // False where a single frame of the whole image is too large for a test.
    bool wholeSingleImage = true;
    // Where the camera rounds, widens or cuts a region (null: it delivers
    // the region): the picture's size and origin on the binned image, by
    // road (live: on the live image); empty where the camera refuses the
    // region. A region past the edge that it takes is read, not refused.
    Region (*delivered)(uint32_t bin, const Region& r, bool live) = nullptr;
    // Single frames widened to 16 bits, the 8-bit sample in the high byte
    // (the guide 16-bit state the camera starts in).
    bool widenedSingle = false;
    // The camera has no frame source: exposures and streams are refused.
    bool noFrameSource = false;
    // Bits of a 16-bit live sample where not `significant` (0: the same).
    uint32_t liveSignificant = 0;
    // The camera delivers the whole picture of its bin mode and refuses
    // every other region.
    bool wholePictureOnly = false;
    // The effective area is the region `delivered` gives in the stream mode
    // in force, not the one asked.
    bool areaDelivered = false;
    // After an init in live mode the fixed effective area is given on the
    // live image: its part there, from the live image's origin.
    bool areaOnLiveImage = false;
};

void PrintTo(const TypeRow& r, std::ostream* os) { *os << r.type; }

// Live frames show the effective area: after an init for single frames they
// are the region's part on it (WholeImageAfterLiveTest.cpp reads those),
// after a live init regions are given on it, as the table's live regions are;
// so the init follows the mode.
TypeRow liveImageAtInit(TypeRow r) {
    r.initOnStreamMode = true;
    return r;
}

// Single frames read the whole readout, margins included; 8-bit pictures are
// made on the host. The effective area is the readout without its margins.
TypeRow fullFrame(const char* name, uint32_t type, const char* prefix, uint32_t cols, uint32_t rows,
                  uint32_t effectiveCols, uint32_t effectiveRows, bool singleFrames) {
    constexpr uint32_t LEFT = 4, TOP = 48;
    // Single shots on a sped-up clock; live frames of up to 73 MB at the
    // sensor's own rate, which a loaded (or sanitized) host keeps up with.
    TypeRow r{name, type, prefix, cols, rows, {1, 2}, {8, 16}, 14, Frames::Sensor, 20, effectiveCols, effectiveRows,
              LEFT, TOP, 1};
    r.effective = {LEFT, TOP, effectiveCols, effectiveRows};
    r.areaOnLiveImage = true;
    r.leadCols = LEFT;
    r.leadRows = TOP;
    r.hostEight = true;
    r.singleFrames = singleFrames;
    return liveImageAtInit(r);
}

const std::vector<uint32_t> BINS_12 = {1, 2};

TypeRow ccdRow(const char* name, uint32_t type, const char* prefix, uint32_t cols, uint32_t rows,
               Region (*effectiveAt)(uint32_t)) {
    TypeRow r{name, type, prefix, cols, rows, {1, 2}, {8, 16}, 16, Frames::None};
    r.singleOnly = true;
    r.effectiveAt = effectiveAt;
    return r;
}
const std::vector<uint32_t> DEPTHS_8_16 = {8, 16};

TypeRow refusesRegions(TypeRow r) {
    r.wholePictureOnly = true;
    return r;
}

TypeRow noFrameSource(TypeRow r) {
    r.noFrameSource = true;
    return r;
}

// An older CCD camera: its frames are a mixing of the transferred sample
// index rather than the coordinate pattern, so tests/oldccd reads them.
TypeRow olderCcd(const char* name, uint32_t type, const char* prefix, uint32_t cols, uint32_t rows,
                 bool noLive = false, std::vector<uint32_t> bins = BINS_12,
                 std::vector<uint32_t> depths = DEPTHS_8_16) {
    TypeRow r{name, type, prefix, cols, rows, std::move(bins), std::move(depths), 16, Frames::None};
    r.ownAreas = true;
    r.noLive = noLive;
    return r;
}

constexpr const char* NO_MATCH = "no frame of the camera matches the picture";
constexpr double DDR_SCALE = 10;

// The 5544 x 3684 cameras' live readout window: the region's rows with a
// symmetric margin, whose start the sensor keeps within row 3724 (the
// clamp shows rows from higher up for a low region). Their product's runs
// end with the marker over the frame's last 4 bytes, inside the region when
// its height is even and it reaches the right edge.
uint32_t k97LiveFirstRow(uint32_t y, uint32_t ysize) {
    const uint32_t margin = (3692 - ysize) / 2;
    return std::min(y, 3724 - margin);
}
bool k97LiveMarker(uint32_t bits, uint32_t x, uint32_t row, uint32_t rows) {
    return rows % 2 == 0 && row == rows - 1 && x >= 5544 - (bits == 8 ? 4 : 2);
}

// The large cooled cameras read the window from a first row of their own
// (the 9600 x 6422 sensor's always odd: an even one is read from the row
// above, which is cut) and show it below the top margin;
// their single frames start with the overscan columns. Unbinned only: a
// binned region past the edge is moved back onto the image, as the family
// does (its own tests read binned frames). A live region takes effect at
// the next start. The clock at its own rate: a whole readout of the DDR has
// the exposure plus 10 s of platform time.
uint32_t k42FirstRow(uint32_t y, bool) { return y + 25 + 34; }
uint32_t taloFirstRow(uint32_t y, bool) { return y + 81 + 92; }
TypeRow largeCooled(const char* name, uint32_t type, const char* prefix, uint32_t cols, uint32_t rows,
                    Region effective, uint32_t (*firstRow)(uint32_t, bool), bool singleFrames) {
    TypeRow r{name, type, prefix, cols, rows, {1}, DEPTHS_8_16, 16, Frames::Sensor, 1};
    r.effective = effective;
    r.singleFrames = singleFrames;
    r.initOnStreamMode = true;
    r.exposureUs = 2e5;
    r.firstRow = firstRow;
    r.restartOnRegion = true;
    r.wholeLiveImage = false;
    return r;
}
// The later large cooled cameras: the stream mode is set at the set-up;
// the window's first row goes to the sensor shifted (where the camera starts
// only at odd rows, an even one from the row above, which is cut), and the
// region starts at the top margin.
TypeRow laterCooled(const char* name, uint32_t type, const char* prefix, uint32_t width, uint32_t height,
                    uint32_t liveWidth, uint32_t liveHeight, uint32_t liveX,
                    uint32_t (*firstRow)(uint32_t, bool), Region (*binnedArea)(uint32_t),
                    bool (*liveMarker)(uint32_t, uint32_t, uint32_t, uint32_t) = nullptr) {
    TypeRow r{name, type, prefix, width, height, BINS_12, DEPTHS_8_16, 16, Frames::Sensor, DDR_SCALE,
              liveWidth, liveHeight, liveX};
    r.initOnStreamMode = true;
    r.firstRow = firstRow;
    r.binnedArea = binnedArea;
    r.liveMarker = liveMarker;
    return r;
}
// The 6280-column camera's live runs start 4 bytes into its frame: the marker
// ends the delivered frame.
bool k23cLiveMarker(uint32_t bits, uint32_t x, uint32_t row, uint32_t rows) {
    return row == rows - 1 && x >= 6280 - (bits == 8 ? 4 : 2);
}
uint32_t k23cRow(uint32_t y, bool) { return y + 25 + 34; }
uint32_t k48Row(uint32_t y, bool) { return y; }
uint32_t k82cRow(uint32_t y, bool live) { return y + 1 + (live ? 60 : 0) + 40; }
uint32_t k99Row(uint32_t y, bool live) { return y + 1 + (live ? 14 : 0) + 20; }
Region k23cArea(uint32_t bin) { return {24 / bin, 0, 6252 / bin, 4176 / bin}; }
Region k82cArea(uint32_t bin) { return {4 / bin, 60 / bin, 6072 / bin, 4044 / bin}; }
Region k99Area(uint32_t bin) { return {0, 60 / bin, 3008 / bin, 2952 / bin}; }
// On the live images at (4, 60) and (0, 14), and (8, 12) for the 2496-column camera.
Region k82cLiveArea(uint32_t bin) { return bin == 1 ? Region{0, 0, 6072, 4040} : Region{0, 0, 3036, 2020}; }
Region k99LiveArea(uint32_t bin) { return bin == 1 ? Region{0, 46, 3008, 2952} : Region{0, 23, 1504, 1476}; }
Region k35LiveArea(uint32_t bin) { return {0, 0, 2456 / bin, 2068 / bin}; }

TypeRow withLiveArea(TypeRow r, Region (*liveAreaAt)(uint32_t)) {
    r.liveAreaAt = liveAreaAt;
    return r;
}

// The cooled cameras that always send their whole output (2112 x 2048, or
// 4096 columns in lanes): the region is cut on the host, so sensor pixel
// (x, y) is image pixel (x, y). Unbinned only: a binned region past the
// output is reset to the whole output (their own tests read binned frames).
// A window on an output of outW x outH unbinned pixels: a direction in
// which the binned window runs past the output takes the whole output.
Region onOutput(uint32_t bin, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, uint32_t outW, uint32_t outH) {
    const bool wide = (uint64_t(x) + xsize) * bin > outW, tall = (uint64_t(y) + ysize) * bin > outH;
    return {wide ? 0 : x, tall ? 0 : y, wide ? outW / bin : xsize, tall ? outH / bin : ysize};
}

TypeRow wholeOutputCooled(const char* name, uint32_t type, const char* prefix, uint32_t cols, uint32_t rows,
                          std::vector<uint32_t> depths = DEPTHS_8_16) {
    TypeRow r{name, type, prefix, cols, rows, {1}, std::move(depths), 16, Frames::Sensor, DDR_SCALE};
    r.initOnStreamMode = true;
    r.wholeLiveImage = false;
    return r;
}
// The 4096 x 4118 cameras' 16-bit live frames carry 12 bits of data.
TypeRow k93Row(const char* name, uint32_t type, const char* prefix) {
    TypeRow r = wholeOutputCooled(name, type, prefix, 4096, 4118);
    r.liveSignificant = 12;
    return r;
}

// The 2112 x 2048 camera bins on the host too. It refuses an origin past
// the binned image and an end past 2112 x 2048 (binned pixels); a binned
// region that runs past the output takes the whole output that way.
Region k36Delivered(uint32_t bin, const Region& r, bool) {
    constexpr uint32_t W = 2112, H = 2048;
    if (uint64_t(r.x) * bin >= W || uint64_t(r.y) * bin >= H || uint64_t(r.x) + r.xsize > W ||
        uint64_t(r.y) + r.ysize > H) {
        return {};
    }
    return onOutput(bin, r.x, r.y, r.xsize, r.ysize, W, H);
}
TypeRow k36Row() {
    TypeRow r = wholeOutputCooled("K36LargeSensor", 4064, "ZRVG3K36-", 2112, 2048);
    r.bins = BINS_12;
    r.delivered = k36Delivered;
    return r;
}

// The 2048 x 1536 camera rounds sizes up to a multiple of 4; a rounded
// region that runs past the image starts back by the rounding, and its
// effective area is the region delivered. Its window registers count from
// column 28 and row 20; 8 bits only, single frames widened to 16.
Region g2tcDelivered(uint32_t bin, const Region& r, bool) {
    constexpr uint32_t W = 2048, H = 1536;
    if ((uint64_t(r.x) + r.xsize) * bin > W || (uint64_t(r.y) + r.ysize) * bin > H) return {};
    const uint32_t w = std::min((r.xsize + 3) / 4 * 4, W / bin), h = std::min((r.ysize + 3) / 4 * 4, H / bin);
    return {std::min(r.x, W / bin - w), std::min(r.y, H / bin - h), w, h};
}
TypeRow g2tcRow() {
    TypeRow r{"G2TC", 3015, "ZRVG2T-C-", 2048, 1536, BINS_12, {8}, 8, Frames::Sensor, 1, 0, 0, 0, 0, 50, 28, 20};
    r.delivered = g2tcDelivered;
    r.areaDelivered = true;
    r.widenedSingle = true;
    return r;
}

// The 4212 x 2850 colour camera: single frames of the whole output, 16-bit
// (their edge repair counts two bytes a sample; 8-bit ones are their high
// bytes, which its own tests read); live frames of the 4164 x 2796 image at
// (48, 28), read as the region's rows with margins. Its areas are its own
// (tests/largecooled).
TypeRow k65Row() {
    TypeRow r{"K65LargeSensor", 4054, "ZRVK65-", 4212, 2850, BINS_12, {16}, 16, Frames::Sensor, DDR_SCALE,
              4164, 2796, 48, 28};
    r.initOnStreamMode = true;
    r.ownAreas = true;
    r.wholeLiveImage = false;
    return r;
}

// The 4096 x 2048 camera sends its whole frame in 16 lanes (read mode 0);
// every region is cut on the host.
TypeRow k32proRow() {
    TypeRow r{"K32PROLargeSensor", 4058, "ZRVK32PRO-", 4096, 2048, BINS_12, DEPTHS_8_16, 16, Frames::Sensor, DDR_SCALE};
    r.effective = {0, 0, 4096, 2048};
    r.initOnStreamMode = true;
    return r;
}

// The 2496 x 2080 camera: single frames of the whole output, live frames of
// the 2456 x 2068 image at (8, 12) read as the window's rows.
TypeRow k35Row() {
    TypeRow r{"K35LargeSensor", 4057, "ZRVK35-", 2496, 2080, BINS_12, DEPTHS_8_16, 16, Frames::Sensor, DDR_SCALE,
              2456, 2068, 8, 12};
    r.effective = {8, 12, 2456, 2068};
    r.liveAreaAt = k35LiveArea;
    r.initOnStreamMode = true;
    return r;
}

// The 14304 x 10748 camera has no window command: it sends its whole output
// and the region is cut and binned on the host (whole images are too large
// to read here).
TypeRow k58Row() {
    TypeRow r{"K58LargeSensor", 4060, "ZRVK58-", 14304, 10748, BINS_12, DEPTHS_8_16, 16, Frames::Sensor, DDR_SCALE};
    r.initOnStreamMode = true;
    r.wholeSingleImage = false;
    r.wholeLiveImage = false;
    return r;
}

// A camera whose live image (at `l`, unbinned, on the w x h single-frame
// image) is smaller takes a region on the single-frame image in either mode;
// live frames show its part on the live image (origin counted from the live
// image's corner, as the row's live origin), and a region with no part there
// is refused while live runs.
Region partOnLive(uint32_t bin, const Region& r, bool live, uint32_t w, uint32_t h, const Region& l) {
    if (r.xsize == 0 || r.ysize == 0 || (uint64_t(r.x) + r.xsize) * bin > w || (uint64_t(r.y) + r.ysize) * bin > h) {
        return {};
    }
    if (!live) return r;
    const uint32_t left = std::max(r.x, l.x / bin), top = std::max(r.y, l.y / bin);
    const uint32_t right = std::min(r.x + r.xsize, (l.x + l.xsize) / bin);
    const uint32_t bottom = std::min(r.y + r.ysize, (l.y + l.ysize) / bin);
    if (right <= left || bottom <= top) return {};
    return {left - l.x / bin, top - l.y / bin, right - left, bottom - top};
}

// The mirrored-sensor cameras' live image is their effective area: live
// frames show the region's part there, single frames the region; the
// effective area is what the frames of the mode in force show. Single
// shots run the clock only 4x fast: the first after a region change waits
// for warm-up frames in the DDR within a platform-time deadline, which a
// loaded machine building 50 MB frames misses at 20x.
TypeRow mirroredRow(const char* name, uint32_t type, const char* prefix, uint32_t cols, uint32_t rows,
                    const Region& live, Region (*delivered)(uint32_t, const Region&, bool)) {
    TypeRow r{name, type, prefix, cols, rows, BINS_12, DEPTHS_8_16, 14, Frames::Sensor, 4, live.xsize, live.ysize,
              live.x, live.y, 20};
    r.delivered = delivered;
    r.areaDelivered = true;
    return r;
}
// The 6088 x 4052 camera's live image: 6024 x 4024 at (56, 28).
constexpr Region K67_LIVE{56, 28, 6024, 4024};
Region k67Delivered(uint32_t bin, const Region& r, bool live) { return partOnLive(bin, r, live, 6088, 4052, K67_LIVE); }
// The 5040 x 3346 camera's live image: 4952 x 3288 at (4, 58).
constexpr Region K29_LIVE{4, 58, 4952, 3288};
Region k29Delivered(uint32_t bin, const Region& r, bool live) { return partOnLive(bin, r, live, 5040, 3346, K29_LIVE); }

const TypeRow TYPES[] = {
    {"K28M", 4001, "ZRVG3K28M-", 1920, 1200, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K28C", 4002, "ZRVG3K28C-", 1920, 1200, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K28CooledM", 4004, "ZRVK28M-", 1920, 1200, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K28CooledC", 4005, "ZRVK28C-", 1920, 1200, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K80CLargeSensor", 4007, "ZRVG3K80C-", 3056, 2048, BINS_12, DEPTHS_8_16, 14, Frames::Sensor},
    {"K80MLargeSensor", 4008, "ZRVG3K80M-", 3056, 2048, BINS_12, DEPTHS_8_16, 14, Frames::Sensor},
    {"K11C", 4013, "ZRVG3K11C-", 1920, 1200, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K25C", 4019, "ZRVG3K25C-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K96C", 4025, "ZRVG3K96C-", 1920, 1080, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K96M", 4026, "ZRVG3K96M-", 1920, 1080, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K72C", 4076, "ZRVG3K72C-", 1920, 1080, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K80CooledMLargeSensor", 4010, "ZRVK80M-", 3056, 2048, BINS_12, DEPTHS_8_16, 14, Frames::Sensor, DDR_SCALE},
    {"K80CooledCLargeSensor", 4011, "ZRVK80C-", 3056, 2048, BINS_12, DEPTHS_8_16, 14, Frames::Sensor, DDR_SCALE},
    {"K50FLargeSensor", 4049, "PICOCAMK50F-", 3056, 2048, BINS_12, DEPTHS_8_16, 14, Frames::Sensor, DDR_SCALE},
    {"K25CooledC", 4023, "ZRVK25C-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K96CooledM", 4028, "ZRVK96M-", 1920, 1080, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K96CooledC", 4029, "ZRVK96C-", 1920, 1080, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K94MLargeSensor", 4038, "ZRVK94M-", 4656, 3522, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    {"K94CLargeSensor", 4039, "ZRVK94C-", 4656, 3522, BINS_12, DEPTHS_8_16, 12, Frames::Sensor},
    // Its product has no stream format: no frame can be read, and its depth
    // setter answers the failing re-send of its settings.
    noFrameSource({"K63C", 4031, "ZRVG3K63C-", 1952, 1237, BINS_12, {8, 12}, 8, Frames::None}),
    // The generic camera sends frames of the geometry it was set to, from its
    // own origin; the library programs nothing (tests/usb3common reads its
    // frames).
    {"CommonLargeSensor", 4046, "ZRVDevelopDev-", 9000, 7000, BINS_12, DEPTHS_8_16, 16, Frames::Generic},
    {"GK30MLargeSensor", 4036, "ZRVK32-", 2048, 2048, BINS_12, DEPTHS_8_16, 14, Frames::Sensor},
    // Single frames read the whole sensor; live mode reads its effective area.
    liveImageAtInit(
        {"K44CLargeSensor", 4041, "ZRVK44C-", 4968, 3378, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 4936, 3286, 4, 82}),
    mirroredRow("K67CLargeSensor", 4048, "ZRVK67C-", 6088, 4052, K67_LIVE, k67Delivered),
    mirroredRow("K29CLargeSensor", 4051, "ZRVK29C-", 5040, 3346, K29_LIVE, k29Delivered),
    {"K97MLargeSensor", 4044, "ZRVK97M-", 5544, 3684, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, DDR_SCALE, 0, 0,
     0, 0, 1, 0, 0, false, false, k97LiveFirstRow, k97LiveMarker},
    {"K97CLargeSensor", 4045, "ZRVK97C-", 5544, 3684, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, DDR_SCALE, 0, 0,
     0, 0, 1, 0, 0, false, false, k97LiveFirstRow, k97LiveMarker},
    // USB2 cameras on the 1280 x 960 sensor: the window registers count from
    // the sensor's fourth column and row; 16 bits are 12 on the wire.
    {"G2LMThreaded", 3002, "ZRVG2L-M-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 10, 4, 4, true},
    {"G2LC", 3003, "ZRVG2L-C-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 10, 4, 4, true},
    {"K26SM", 3009, "PICOCAMK26S-M-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 10, 4, 4, true},
    {"K26SC", 3010, "PICOCAMK26S-C-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 10, 4, 4, true},
    {"K26FM", 3013, "PICOCAMK26F-M-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 10, 4, 4},
    // The 1280 x 1024 guide camera's window registers count from column 16 and row 8.
    {"G2", 3001, "ZRVG2-M-", 1280, 1024, BINS_12, {8}, 8, Frames::Sensor, 1, 0, 0, 0, 0, 10, 16, 8},
    // The 2592 x 1944 cameras' window registers count from column 16 and row 54.
    {"G2PC", 3011, "ZRVG2P-C-", 2592, 1944, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 5, 0, 0, 0, 0, 50, 16, 54, true},
    {"G2PM", 3014, "ZRVG2P-M-", 2592, 1944, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 5, 0, 0, 0, 0, 50, 16, 54, true},
    {"G2H", 3008, "ZRVG2H-", 1280, 960, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 20, 4, 4, true},
    {"G2RC", 3012, "ZRVG2R-C-", 728, 512, BINS_12, DEPTHS_8_16, 12, Frames::Sensor, 1, 0, 0, 0, 0, 20, 0, 0, true},
    g2tcRow(),
    {"AxisFinder", 3016, "AXISFINDER-", 1280, 960, BINS_12, {8}, 8, Frames::Sensor, 1, 0, 0, 0, 0, 10, 4, 4},
    fullFrame("K45CLargeSensor", 4043, "ZRVK45C-", 7400, 4956, 7380, 4908, true),
    fullFrame("K45PROCLargeSensor", 4068, "ZRVK45PROC-", 7400, 4956, 7380, 4908, false),
    fullFrame("K76CLargeSensor", 4053, "ZRVK76C-", 6056, 4084, 6036, 4036, true),
    fullFrame("K76PROCLargeSensor", 4074, "ZRVK76PROC-", 6056, 4084, 6036, 4036, false),
    // Streamed CCD cameras: single frames only, their pixels checked in tests/ccd.
    ccdRow("DXK40", 890, "DXK40-M-", 3584, 2576, [](uint32_t b) { return b == 1 ? Region{52, 40, 3336, 2496} : Region{26, 20, 1668, 1248}; }),
    ccdRow("ZRVK59", 899, "ZRVK59-M-", 5120, 3332, [](uint32_t b) { return b == 1 ? Region{53, 35, 4896, 3264} : Region{31, 18, 2448, 1632}; }),
    ccdRow("ZRVK71A", 900, "K71A-Series-M-", 3584, 2576, [](uint32_t b) { return b == 1 ? Region{40, 2, 3352, 2528} : Region{24, 0, 1676, 1264}; }),
    ccdRow("ZRVK38A", 930, "K38-M-", 3140, 3096, [](uint32_t b) { return b == 1 ? Region{48, 0, 3056, 3056} : Region{27, 10, 1528, 1528}; }),
    ccdRow("ZRVK52A", 901, "K52A-M-", 5120, 3696, [](uint32_t b) { return b == 1 ? Region{72, 16, 4520, 3616} : Region{40, 8, 2260, 1808}; }),
    ccdRow("ZRVK31", 902, "ZRVK31-M-", 5120, 3332, [](uint32_t b) { return b == 1 ? Region{53, 35, 4876, 3240} : Region{31, 18, 2438, 1624}; }),
    ccdRow("ZRVK19", 907, "ZRVK19M-", 6656, 4452, [](uint32_t b) { return b == 1 ? Region{50, 30, 6576, 4380} : Region{30, 16, 3288, 2190}; }),
    ccdRow("ZRVK57A", 916, "K57A-M-", 3072, 2240, [](uint32_t b) { return b == 1 ? Region{50, 16, 2752, 2160} : Region{30, 8, 1376, 1080}; }),
    // Its 1 x 1 mode reads 2750 lines of the 2720-line chip and delivers the 2720.
    ccdRow("ZRVK91A", 903, "K91A-Series-M-", 3584, 2720, [](uint32_t b) { return b == 1 ? Region{50, 2, 3384, 2712} : Region{29, 0, 1692, 1356}; }),
    ccdRow("ZRVK85A", 906, "K85-M-", 4192, 4096, [](uint32_t b) { return b == 1 ? Region{44, 0, 4096, 4096} : Region{26, 0, 2048, 2048}; }),
    olderCcd("K12", 895, "ZRVK12-M-", 2048, 1500),
    olderCcd("K21", 896, "ZRVK21-M-", 2856, 2240),
    olderCcd("K55", 897, "ZRVK55-M-", 3584, 2728),
    olderCcd("K15L", 891, "ZRVK15L-C-", 3328, 2030, true),
    olderCcd("K24", 893, "ZRVK24-C-", 2816, 3940, true),
    olderCcd("K64", 613, "ZRVK64-C-", 3328, 4640),
    olderCcd("K16S", 892, "ZRVK16S-M-", 3584, 2574),
    olderCcd("K15PRO", 453, "ZRVK15PRO-C-", 3328, 2030, true),
    olderCcd("K15", 400, "ZRVK15-C-", 3328, 2030, true),
    // Its 2x2 row is 1556 wide, two columns more than half the sensor.
    olderCcd("K13", 898, "ZRVK13-M-", 3108, 3086, false, {1}),
    olderCcd("K20", 16, "ZRVK20-M-", 4144, 4128),
    olderCcd("K16T", 905, "ZRVK16T-M-", 3584, 2574),
    olderCcd("K77", 894, "ZRVK77-M-", 4096, 2720),
    olderCcd("V73P", 220, "VISK73P-M-", 1436, 1050, true),
    olderCcd("K50", 60, "ZRVK50-M-", 800, 596, true),
    olderCcd("G1", 2001, "ZRVG1-M-", 1280, 1024, true, {1}, {8}),
    olderCcd("V74H", 1001, "VISK74H-M-", 640, 480, false, {1}, {16}),
    olderCcd("K73PRO", 221, "ZRVK73PRO-M-", 1440, 1050, true, BINS_12, {16}),
    olderCcd("K18", 70, "ZRVK18-M-", 2112, 2072, true, BINS_12, {16}),
    // The byte-register CCD cameras: single frames only, their pixels checked
    // in tests/ccd. The 4960-column camera delivers its whole picture at 16
    // bits only (its 4 x 4 read keeps its columns);
    // the other delivers its halves joined, 4979 columns.
    refusesRegions(olderCcd("K27LargeSensor", 361, "ZRVK27-M-", 4960, 3328, true, {1}, {16})),
    olderCcd("K47ADLargeSensor", 9009, "ZRVK47AD-M-", 4979, 3328, true, {1, 4}, {8}),
    largeCooled("K42CLargeSensor", 4062, "ZRVK42C-", 9600, 6422, {24, 0, 9576, 6388}, k42FirstRow, true),
    largeCooled("K42MLargeSensor", 4063, "ZRVK42M-", 9600, 6422, {24, 0, 9576, 6388}, k42FirstRow, false),
    largeCooled("K58MTaloLargeSensor", 4066, "ZRVK58M-", 14304, 10748, {58, 92, 14246, 10656}, taloFirstRow, false),
    largeCooled("K58CTaloLargeSensor", 4067, "ZRVK58C-", 14304, 10748, {58, 92, 14246, 10656}, taloFirstRow, true),
    // The same cameras behind a PCIe card: the frames of their USB models.
    largeCooled("K42CPcieLargeSensor", 1712899587, "ZRVK42CPCIE-", 9600, 6422, {24, 0, 9576, 6388}, k42FirstRow, true),
    largeCooled("K58CTaloPcieLargeSensor", 1712899092, "ZRVK58CTALO-", 14304, 10748, {58, 92, 14246, 10656},
                taloFirstRow, false),
    k93Row("K93PROPcieLargeSensor", 1712865347, "ZRVK93PPCIE-"),
    laterCooled("K23CLargeSensor", 4069, "ZRVK23C-", 6280, 4210, 0, 0, 0, k23cRow, k23cArea, k23cLiveMarker),
    laterCooled("K48LargeSensor", 4071, "ZRVK48-", 1624, 1136, 0, 0, 0, k48Row, nullptr),
    laterCooled("K88LargeSensor", 4072, "ZRVK88-", 6512, 4870, 0, 0, 0, k48Row, nullptr),
    withLiveArea(laterCooled("K82CLargeSensor", 4070, "ZRVK82C-", 6104, 4120, 6072, 4040, 4, k82cRow, k82cArea), k82cLiveArea),
    withLiveArea(laterCooled("K99MLargeSensor", 4079, "ZRVK99M-", 3008, 3028, 3008, 3008, 0, k99Row, k99Area), k99LiveArea),
    withLiveArea(laterCooled("K54CLargeSensor", 4078, "ZRVK54C-", 3008, 3028, 3008, 3008, 0, k99Row, k99Area), k99LiveArea),
    k36Row(),
    k93Row("K93LargeSensor", 4056, "ZRVK93-"),
    k93Row("K93PROLargeSensor", 4073, "ZRVK93PRO-"),
    wholeOutputCooled("K39LargeSensor", 4055, "ZRVK39-", 4096, 2048),
    k65Row(),
    k32proRow(),
    k35Row(),
    k58Row(),
    wholeOutputCooled("K83LargeSensor", 4059, "ZRVK83-", 7936, 6134),
};

// Sensor pixels of a type that carry the stream's end marker in place of
// their sample: the 2048 x 2048 camera's last arrival bytes land in its
// second-last row once the columns are put back in order.
bool carriesMarker(uint32_t type, uint32_t bits, uint32_t x, uint32_t y, bool live) {
    // The frame counter over the first bytes of the raw frame, which these
    // cameras' regions reach.
    // The cameras in lanes: the counter over the first arrival samples, which
    // the lanes put at columns 512 j; their library puts its bytes back at
    // the start.
    if (type == 4056 || type == 4073 || type == 4055 || type == 1712865347) {
        const uint32_t counted = bits == 8 ? 4 : 2;
        return y == 0 && (x < counted || (x % 512 == 0 && x / 512 < counted));
    }
    if (type == 4071 || type == 4072) return y == 0 && x < (bits == 8 ? 4u : 2u);
    // The 14304 x 10748 camera: the counter, and on live frames the frame
    // number's text drawn at (8, 12) over it.
    if (type == 4060) return live ? x < 64 && y < 20 : y == 0 && x < (bits == 8 ? 4u : 2u);
    // The edge repair clears the last 4 columns and, with the row pairs put
    // back, row 2823 and the rows below 2824.
    if (type == 4054) return x >= 4208 || y == 2823 || y >= 2825;
    // The 16-lane camera: the counter's arrival samples go to the second
    // half of the first row, one lane (256 columns) apart.
    if (type == 4058) return y == 0 && x >= 2048 && (x - 2048) % 256 == 0 && (x - 2048) / 256 < (bits == 8 ? 4u : 2u);
    // The 7936-column camera puts the counter back at the start, and its
    // arrival samples stay where the permutation puts them: column 992 L of
    // lane L, whose first sample is arrival sample P[L].
    if (type == 4059) {
        constexpr uint32_t LANE_OF_ARRIVAL[4] = {7, 6, 3, 2};
        const uint32_t counted = bits == 8 ? 4 : 2;
        if (y != 0) return false;
        if (x < counted) return true;
        for (uint32_t s = 0; s < counted; ++s) {
            if (x == 992 * LANE_OF_ARRIVAL[s]) return true;
        }
        return false;
    }
    // The 2496 x 2080 camera's single frames: the column fix clears 2472..2479.
    if (type == 4057) return x >= 2472 && x < 2480;
    if (type != 4036 || y != 2046) return false;
    return x % 256 == 255 && x < (bits == 8 ? 1024u : 512u);
}

// What the camera says of its next frame.
struct Readings {
    uint32_t width = 0, height = 0, bpp = 0;  // GetZORVEXChipInfo's image and depth
    double bitsMode = 0, outputBits = 0;
};

class RegionTable : public SensorCapture, public ::testing::WithParamInterface<TypeRow> {
protected:
    const TypeRow& row() const { return GetParam(); }

    // Open, with the shortest line so that full frames come quickly.
    // The last init was in live mode.
    bool initLive = false;
    // The stream mode enterMode or initIn last set is live.
    bool liveMode = false;

    void open() {
        ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
        SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0);
        if (row().guideModeOff) {
            // Guide mode changes only in single-frame mode.
            SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE);
            SetZORVEXParam(h, CONTROL_GUIDEMODE, 0);
        }
        platform::clock::setScale(row().clockScale);
    }

    // Into the stream mode; where it takes effect at the set-up, the set-up
    // (its own exposure replaced) and the region `keep` set again.
    void enterMode(uint8_t mode, const Region* keep = nullptr) {
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        liveMode = mode == ZORVEX_STREAM_LIVE;
        if (!row().initOnStreamMode) return;
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        initLive = mode == ZORVEX_STREAM_LIVE;
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, row().exposureUs), 0u);
        if (keep != nullptr) {
            ASSERT_EQ(SetZORVEXResolution(h, keep->x, keep->y, keep->xsize, keep->ysize), 0u);
        }
    }

    // The fixed effective area at 1x1 on the image of the last init.
    Region fixedArea() const {
        const Region& e = row().effective;
        if (!initLive || !row().areaOnLiveImage) return e;
        const TypeRow& t = row();
        const uint32_t x0 = std::max(e.x, t.liveX), y0 = std::max(e.y, t.liveY);
        const uint32_t x1 = std::min(e.x + e.xsize, t.liveX + t.liveWidth);
        const uint32_t y1 = std::min(e.y + e.ysize, t.liveY + t.liveHeight);
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0 - t.liveX, y0 - t.liveY, x1 - x0, y1 - y0};
    }

    Region effectiveArea() const {
        Region r{};
        EXPECT_EQ(GetZORVEXEffectiveArea(h, &r.x, &r.y, &r.xsize, &r.ysize), 0u);
        return r;
    }

    void expectArea(const Region& r, uint32_t bin) const {
        const Region a = effectiveArea();
        if (initLive && row().liveAreaAt != nullptr) {
            const Region t = row().liveAreaAt(bin);
            EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({t.x, t.y, t.xsize, t.ysize}))
                << "after an init in live mode";
            return;
        }
        if (row().effectiveAt != nullptr) {
            const Region t = row().effectiveAt(bin);
            EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({t.x, t.y, t.xsize, t.ysize}));
            return;
        }
        if (row().ownAreas) return;
        const Region e = fixedArea();
        const bool placed = row().frames != Frames::Generic;
        const Region b = row().binnedArea != nullptr ? row().binnedArea(bin) : Region{};
        const Region d = row().areaDelivered ? row().delivered(bin, r, liveMode) : r;
        const std::vector<uint32_t> expected =
            row().binnedArea != nullptr ? std::vector<uint32_t>({b.x, b.y, b.xsize, b.ysize})
            : row().areaDelivered    ? std::vector<uint32_t>({d.x, d.y, d.xsize, d.ysize})
            : e.xsize != 0 ? std::vector<uint32_t>({e.x / bin, e.y / bin, e.xsize / bin, e.ysize / bin})
                         : std::vector<uint32_t>({placed ? r.x : 0, placed ? r.y : 0, r.xsize, r.ysize});
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), expected);
    }

    uint32_t imageWidth(bool live) const { return live && row().liveWidth != 0 ? row().liveWidth : row().width; }
    uint32_t imageHeight(bool live) const {
        return live && row().liveHeight != 0 ? row().liveHeight : row().height;
    }

    // The regions a row checks at one binning: the whole image, its far
    // corner, those past the edge that the camera takes, and one at an odd
    // origin (live, past the widest margins that a live image leaves out of
    // the single-frame image), with odd sizes.
    std::vector<Region> regions(uint32_t bin, bool live = false) const {
        const uint32_t w = imageWidth(live) / bin, hgt = imageHeight(live) / bin;
        if (row().wholePictureOnly) return {{0, 0, w, hgt}};
        std::vector<Region> out = {{w - 37, hgt - 23, 37, 23}};
        for (const Region& r : candidates(bin, live)) {
            if (taken(bin, r, live)) out.push_back(r);
        }
        out.push_back(live ? Region{53, 91, 33, 21} : Region{7, 5, 33, 21});
        if (bin == 1 && (live ? row().wholeLiveImage : row().wholeSingleImage)) {
            out.insert(out.begin(), Region{0, 0, w, hgt});
        }
        return out;
    }

    // Refused at this binning: one column and one row past the image's
    // edge, an empty width or height, and sums that overflow.
    std::vector<Region> refused(uint32_t bin, bool live) const {
        std::vector<Region> out = candidates(bin, live);
        if (row().wholePictureOnly) {
            const uint32_t w = imageWidth(live) / bin, hgt = imageHeight(live) / bin;
            out.insert(out.end(), {{w - 37, hgt - 23, 37, 23}, {7, 5, 33, 21}});
        }
        if (bin > 1 && row().binnedEdgeTaken) out.erase(out.begin(), out.begin() + 2);
        out.erase(std::remove_if(out.begin(), out.end(), [&](const Region& r) { return taken(bin, r, live); }),
                  out.end());
        return out;
    }

    std::vector<Region> candidates(uint32_t bin, bool live) const {
        const uint32_t w = imageWidth(live) / bin, hgt = imageHeight(live) / bin;
        return {{w - 36, 0, 37, 23}, {0, hgt - 22, 37, 23}, {0, 0, w + 1, hgt},
                {0, 0, w, hgt + 1},  {0, 0, 0, 23},         {0, 0, 37, 0},
                {0xFFFFFFFFu, 0, 2, 2}, {0, 0xFFFFFFF0u, 8, 0x20}};
    }

    bool taken(uint32_t bin, const Region& r, bool live) const {
        if (row().delivered == nullptr) return false;
        const Region d = row().delivered(bin, r, live);
        return d.xsize != 0 && d.ysize != 0;
    }

    // The picture region r delivers.
    Region picture(uint32_t bin, const Region& r, bool live) const {
        return row().delivered != nullptr ? row().delivered(bin, r, live) : r;
    }

    void setUpFrame(uint32_t bits, uint32_t bin, const Region& r) {
        const uint32_t depthSet = SetZORVEXBitsMode(h, bits);
        if (row().frames != Frames::None) {
            ASSERT_EQ(depthSet, 0u);
        }
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        expectArea(r, bin);
    }

    // Each refused region leaves the region in force.
    void expectRefusals(uint32_t bin, const Region& inForce, bool live = false) {
        for (const Region& r : refused(bin, live)) {
            EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR)
                << "bin " << bin << ": " << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize;
        }
        expectArea(inForce, bin);
    }

    // The picture's size and format are region r's at this depth.
    static void expectShape(const Picture& p, uint32_t bits, const Region& r) {
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        EXPECT_EQ(p.bpp, bits);
        EXPECT_EQ(p.channels, 1u);
    }

    // The picture is the region at its size, from the image at its origin.
    void expectPicture(const Picture& p, uint32_t bits, uint32_t bin, const Region& r, bool live) {
        ASSERT_NO_FATAL_FAILURE(expectShape(p, !live && row().widenedSingle ? 16 : bits, r));
        EXPECT_GE(frameShown(p, bits, bin, r, live), 0) << NO_MATCH;
    }

    // The camera's frame the picture of region r shows (test::frameOf); -1
    // when none is.
    int64_t frameShown(const Picture& p, uint32_t bits, uint32_t bin, const Region& r, bool live) {
        return frameShownFrom(p, bits, bin, r.x * bin, r.y * bin, r.ysize, live);
    }

    // The same of a binned region whose first pixel is sensor pixel (x, y)
    // of the single-frame image, `rows` binned rows high.
    int64_t frameShownFrom(const Picture& p, uint32_t bits, uint32_t bin, uint32_t x, uint32_t y, uint32_t rows,
                           bool live) {
        significantBits = row().significant;
        const uint32_t type = row().type;
        const auto liveMarker = live ? row().liveMarker : nullptr;
        const auto marked = [type, bits, bin, x, y, rows, liveMarker, live](uint32_t i, uint32_t j) {
            for (uint32_t b = 0; b < bin * bin; ++b) {
                const uint32_t sx = x + i * bin + b % bin;
                if (carriesMarker(type, bits, sx, y + j * bin + b / bin, live)) return true;
                if (liveMarker != nullptr && liveMarker(bits, sx, j * bin + b / bin, rows * bin)) return true;
            }
            return false;
        };
        uint32_t y0 = y + (live ? row().liveY : 0) + row().originY;
        if (live && row().liveFirstRow != nullptr) y0 = row().liveFirstRow(y, rows * bin);
        if (row().firstRow != nullptr) y0 = row().firstRow(y, live);
        return test::frameOf(p, framesMade(), rule(bits, bin, x + (live ? row().liveX : 0) + row().originX, y0, live),
                             marked);
    }

    // Sample (i, j) of frame n in a picture binned bin x bin from pixel
    // (x0, y0) of the single-frame image.
    test::SampleRule rule(uint32_t bits, uint32_t bin, uint32_t x0, uint32_t y0, bool live) const {
        TypeRow t = row();
        if (live && t.liveSignificant != 0) t.significant = t.liveSignificant;
        if (t.widenedSingle && !live) {
            const test::SampleRule eight = test::binnedSensor(bits, t.significant, bin, x0, y0);
            return [eight](uint32_t i, uint32_t j, uint32_t n) { return eight(i, j, n) << 8; };
        }
        if (t.leadCols == 0 && t.leadRows == 0 && !t.hostEight) {
            return test::binnedSensor(bits, t.significant, bin, x0, y0);
        }
        return test::binnedSensorAfterLead(bits, t.significant, bin, x0, y0, {t.leadCols, t.leadRows, t.hostEight},
                                           live);
    }

    void single(uint32_t bits, uint32_t bin, const Region& r) {
        SCOPED_TRACE(testing::Message() << "single, " << bits << " bits, bin " << bin << ", " << r.x << ", " << r.y
                                        << ", " << r.xsize << " x " << r.ysize);
        if (row().restartOnRegion) CancelZORVEXExposingAndReadout(h);
        Picture p;
        ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        expectPicture(p, bits, bin, picture(bin, r, false), false);
    }

    // One single frame, exposed and read on the row's clock for single shots.
    void exposeAndRead(Picture* p) {
        platform::clock::setScale(row().singleClockScale != 1 ? row().singleClockScale : row().clockScale);
        const uint32_t begins = exposeSingle();
        EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        const uint32_t read = readSingle(p);
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(read, 0u);
    }

    // An exposure (the one in force) on a clock at least `scale` times
    // faster, and a read waiting for it in another thread while `during`
    // runs on this one: the read's answer.
    uint32_t readBeside(double scale, const std::function<void()>& during, Picture* p) {
        platform::clock::setScale(std::max({scale, row().singleClockScale, row().clockScale}));
        const uint32_t begins = exposeSingle();
        EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        std::atomic<uint32_t> read{ZORVEX_ERROR};
        std::thread capture([&] { read = readSingle(p); });
        const bool waiting = test::waitFor([] { return record().singlereading.load() == 1; }, test::CAMERA_PATIENCE_MS);
        during();
        capture.join();
        platform::clock::setScale(row().clockScale);
        EXPECT_TRUE(waiting) << "the read never began";
        return read;
    }

    // The frame a live picture of region `shown` is (-1 where the row does
    // not read its pixels).
    int64_t liveFrameOf(const Picture& p, uint32_t bits, const Region& shown) {
        if (!framesRead()) return -1;
        const int64_t n = frameShown(p, bits, 1, shown, true);
        EXPECT_GE(n, 0) << NO_MATCH;
        return n;
    }

    // The next live frame shows region `shown` and, where the row reads its
    // pixels, is one the camera was making at `calledMs`: it began before, or
    // it follows frame `*last` (the one delivered before it), the camera
    // resting between frames at the call. `*last` becomes this frame.
    void nextLiveFrameKept(double calledMs, uint32_t bits, const Region& shown, int64_t* last) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u) << "no live frame came";
        ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, shown));
        const int64_t n = liveFrameOf(p, bits, shown);
        if (n < 0) return;
        sim::FrameTime t;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), &t)) << "the camera sent no frame " << n;
        EXPECT_TRUE(t.startMs < calledMs || (*last >= 0 && n == *last + 1))
            << "frame " << n << " began " << t.startMs - calledMs << " ms after the call, and the last delivered was "
            << *last << ": the frames in flight were dropped";
        *last = n;
    }

    void live(uint32_t bits, uint32_t bin, const Region& r) {
        SCOPED_TRACE(testing::Message() << "live, " << bits << " bits, bin " << bin << ", " << r.x << ", " << r.y
                                        << ", " << r.xsize << " x " << r.ysize);
        if (row().restartOnRegion) {
            ASSERT_EQ(StopZORVEXLive(h), 0u);
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(liveFramesShow(bits, bin, picture(bin, r, true), true));
    }

    // The next live frame is of region `shown` of the live image, of its
    // size; `checked`: it shows its pixels. A change answered with success
    // lets no frame of the old settings through, however many the camera and
    // the library held.
    void liveFramesShow(uint32_t bits, uint32_t bin, const Region& shown, bool checked) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, shown));
        if (checked) {
            EXPECT_GE(frameShown(p, bits, bin, shown, true), 0) << NO_MATCH;
        }
    }

    bool framesRead() const { return row().frames == Frames::Sensor; }

    bool offered(uint32_t control) const { return IsZORVEXControlAvailable(h, control) == 0; }

    // Into the stream mode and initialised there, with a 1 ms exposure.
    void initIn(uint8_t mode) {
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        platform::clock::setScale(50);
        const uint32_t init = InitZORVEX(h);
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(init, 0u);
        initLive = liveMode = mode == ZORVEX_STREAM_LIVE;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    }

    Readings readings() const {
        Readings r;
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        EXPECT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &r.width, &r.height, &pixelw, &pixelh, &r.bpp), 0u);
        r.bitsMode = GetZORVEXParam(h, CONTROL_BITSMODE);
        r.outputBits = GetZORVEXParam(h, CONTROL_OUTPUTBITS);
        return r;
    }

    // One single frame on the row's clock for single shots; `during`, when
    // given, receives the readings once the exposure has begun.
    void singleFrame(Picture* p, Readings* during = nullptr) {
        platform::clock::setScale(std::max(row().singleClockScale, row().clockScale));
        const uint32_t begins = exposeSingle();
        EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        if (during != nullptr) *during = readings();
        const uint32_t read = readSingle(p);
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(read, 0u);
    }

    // Live video started and its first frame; `during`, when given, receives
    // the readings once it has started. Live video runs on.
    void liveFrame(Picture* p, Readings* during = nullptr) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        if (during != nullptr) *during = readings();
        ASSERT_EQ(readLive(p), 0u);
    }

    // The generic camera sends the frames it is set to (a device of its kind
    // comes programmed): region r times the bin, at the depth.
    void genericCameraSends(uint32_t bits, uint32_t bin, const Region& r) const {
        if (row().frames == Frames::Generic) {
            ASSERT_EQ(ZSIM_SetGenericCameraFrame(r.xsize * bin, r.ysize * bin, bits), 0);
        }
    }

    // A read of a camera that refused to expose or stream fails, writes
    // nothing and does not wait for its time limit.
    void expectNoFrameAtOnce(bool live) {
        uint8_t* buffer = frameBuffer();
        const size_t length = frameBufferSize();
        std::fill(buffer, buffer + length, uint8_t{0xA5});
        uint32_t w = 7, ht = 7, bpp = 7, ch = 7;
        const uint32_t asked = timeGetTime();
        EXPECT_EQ(live ? GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer)
                       : GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer),
                  ZORVEX_ERROR);
        EXPECT_LT(timeGetTime() - asked, 30000u) << "the read waited for its time limit";
        EXPECT_EQ(std::count(buffer, buffer + length, uint8_t{0xA5}), std::ptrdiff_t(length));
    }

    // The picture is the whole image of its road at bin 1, at the depth it
    // reports; its samples are checked where the row reads whole images.
    void expectWholeImage(const Picture& p, bool live) {
        SCOPED_TRACE(live ? "live" : "single");
        const Region whole{0, 0, imageWidth(live), imageHeight(live)};
        ASSERT_EQ(p.width, whole.xsize);
        ASSERT_EQ(p.height, whole.ysize);
        ASSERT_TRUE(p.bpp == 8 || p.bpp == 16) << p.bpp;
        ASSERT_EQ(p.data.size(), size_t(whole.xsize) * whole.ysize * p.channels * (p.bpp / 8));
        // Guide mode, on after an init, widens 8-bit samples to 16 bits (the
        // family's tests read them).
        const bool guide = (row().guideModeOff && p.bpp == 16) || (row().widenedSingle && !live);
        const bool checked = framesRead() && !guide &&
                             (live ? row().wholeLiveImage : row().wholeSingleImage && row().singleFrames);
        if (checked && p.channels == 1) {
            EXPECT_GE(frameShown(p, p.bpp, 1, whole, live), 0) << NO_MATCH;
        }
    }

    // The session's focusing region: 256 x 256 binned pixels (fewer on a
    // smaller image) at the centre of the w x hgt binned image.
    static Region focusRegion(uint32_t w, uint32_t hgt) {
        const uint32_t side = std::min({256u, w, hgt});
        return {(w - side) / 2, (hgt - side) / 2, side, side};
    }

    // Region r of the single-frame image as live video delivers it: where
    // live video has a smaller image, r's part on that image (the frame
    // reports its size), in the live image's binned pixels. The live image
    // starts at (liveX, liveY) of the single-frame image, lower by the rows
    // the live road reads past the single road's.
    Region onLiveImage(uint32_t bin, const Region& r) const {
        if (row().liveWidth == 0) return picture(bin, r, true);
        const uint32_t rowsPast = row().firstRow != nullptr ? row().firstRow(0, true) - row().firstRow(0, false) : 0;
        const uint32_t ox = row().liveX / bin, oy = (row().liveY + rowsPast) / bin;
        const uint32_t x0 = std::max(r.x, ox), y0 = std::max(r.y, oy);
        const uint32_t x1 = std::min(r.x + r.xsize, ox + imageWidth(true) / bin);
        const uint32_t y1 = std::min(r.y + r.ysize, oy + imageHeight(true) / bin);
        return {x0 - ox, y0 - oy, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
    }

    // Expose and read one frame of region r, `whole` the whole image: its
    // size, and its pixels unless it is a whole readout the row does not read.
    void sessionSingle(const char* step, uint32_t bits, uint32_t bin, const Region& r, bool whole) {
        SCOPED_TRACE(step);
        if (row().noFrameSource) {
            EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
            ASSERT_NO_FATAL_FAILURE(expectNoFrameAtOnce(false));
            return;
        }
        Picture p;
        ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        // The whole image set as a region: no extra lines of a plain readout.
        const Region shown = picture(bin, r, false);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, row().widenedSingle ? 16 : bits, shown));
        if (framesRead() && (!whole || (row().wholeSingleImage && row().singleFrames))) {
            EXPECT_GE(frameShown(p, bits, bin, shown, false), 0) << NO_MATCH;
        }
    }

    // Live video starts and delivers region r (on the single-frame image),
    // or, on a camera without it, is refused at once.
    void sessionLiveStart(const char* step, bool liveVideo, uint32_t bits, uint32_t bin, const Region& r) {
        SCOPED_TRACE(step);
        if (!liveVideo) {
            EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
            ASSERT_NO_FATAL_FAILURE(expectNoFrameAtOnce(true));
            return;
        }
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_NO_FATAL_FAILURE(liveFramesShow(bits, bin, onLiveImage(bin, r), framesRead() && row().wholeLiveImage));
    }
};

// The table's rows of these types, in the table's order: a family table.
inline std::vector<TypeRow> tableRowsOf(std::initializer_list<uint32_t> types) {
    std::vector<TypeRow> rows;
    for (const TypeRow& r : TYPES) {
        if (std::find(types.begin(), types.end(), r.type) != types.end()) rows.push_back(r);
    }
    return rows;
}

inline std::string tableRowName(const ::testing::TestParamInfo<TypeRow>& info) { return info.param.name; }

}  // namespace
