// The large cooled classes' own rules on camera objects that reach no
// camera (their requests fail without a device): gain blocks, the window,
// binning areas, read modes, limits and availability, construction, the GPS
// day values and the frame-head step with its overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cameras/cooled/CooledGain.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/ZRVK42C.h"
#include "cameras/cooled/ZRVK42M.h"
#include "cameras/cooled/ZRVK58CTALO.h"
#include "cameras/cooled/ZRVK58MTALO.h"
#include "zorvex.h"

namespace {

using cooled::GainBlock;

struct GainRow {
    const char* name;
    bool talo, colour;
    int32_t readmode;
    double gain;
    GainBlock sent;  // A, R, 0, G, 0, B, P, Q with the white balance at 10
};

const GainRow GAINS[] = {
    {"K42 mode 0 gain 25", false, false, 0, 25, {3400, 8, 0, 0, 0, 0, 0, 0}},
    {"K42 mode 0 gain 26: second range", false, false, 0, 26, {2440, 8, 0, 0, 0, 0, 0, 1}},
    {"K42 mode 0 gain 30", false, false, 0, 30, {2600, 8, 0, 0, 0, 0, 0, 1}},
    {"K42 mode 0 gain 65: full analog", false, false, 0, 65, {4000, 8, 0, 0, 0, 0, 0, 1}},
    {"K42 mode 0 gain 66: digital", false, false, 0, 66, {4000, 9, 0, 0, 0, 0, 0, 1}},
    {"K42 mode 1 gain 56", false, false, 1, 56, {88, 8, 0, 0, 0, 0, 2, 1}},
    {"K42 mode 1 gain 101", false, false, 1, 101, {4000, 9, 0, 0, 0, 0, 2, 1}},
    {"K42C mode 2 gain 140", false, true, 2, 140, {4000, 48, 0, 48, 0, 48, 0, 0}},
    {"TALO gain 0", true, false, 0, 0, {0, 8, 0, 0, 0, 0, 0, 0}},
    {"TALO gain 100", true, false, 0, 100, {4000, 8, 0, 0, 0, 0, 0, 0}},
    {"TALO gain 101", true, false, 0, 101, {4000, 9, 0, 0, 0, 0, 0, 0}},
    {"TALO mono mode 5 gain 50", true, false, 5, 50, {2000, 8, 0, 0, 0, 0, 2, 1}},
    {"TALO mode 6", true, true, 6, 10, {400, 8, 0, 8, 0, 8, 3, 0}},
};

TEST(CooledRules, GainBlocks) {
    for (const GainRow& row : GAINS) {
        SCOPED_TRACE(row.name);
        const cooled::GainParts g =
            row.talo ? cooled::TaloGain(row.gain, row.readmode) : cooled::ZRVK42Gain(row.gain, row.readmode);
        EXPECT_EQ(row.colour ? cooled::ColourGainBlock(g, 10, 10, 10) : cooled::MonoGainBlock(g), row.sent);
    }
}

// Colour TALO: white balance in live mode only; single frames send R = G = B = D.
TEST(CooledRules, TaloColourWhiteBalanceByMode) {
    const cooled::GainParts g = cooled::TaloGain(120, 0);  // D = 28
    EXPECT_EQ(cooled::ColourGainBlock(g, 20, 10, 10)[1], 56);
    EXPECT_EQ(cooled::ColourGainBlock(g, 10, 10, 10)[1], 28);
}

struct DayRow {
    uint32_t seconds;
    uint8_t hour, minute, second;
    double day;
};

TEST(CooledRules, GPSSecondsToJulianDay) {
    const DayRow rows[] = {{0, 0, 0, 0, 2450000.8333333335},
                           {90061, 1, 1, 1, 2450001.0 + 0.5 + (9 * 3600 + 61) / 86400.0},
                           {86399, 23, 59, 59, 2450000.5 + (31 * 3600 + 59 * 60 + 59) / 86400.0}};
    for (const DayRow& r : rows) {
        SCOPED_TRACE(r.seconds);
        double day = 0;
        uint8_t h = 99, m = 99, s = 99;
        cooled::GPSSecondsToJulianDay(r.seconds, 8.0, &day, &h, &m, &s);
        EXPECT_EQ(h, r.hour);
        EXPECT_EQ(m, r.minute);
        EXPECT_EQ(s, r.second);
        EXPECT_NEAR(day, r.day, 1e-9);
    }
    char text[32];
    double day = 0;
    cooled::GPSSecondsToJulianDay(0, 8.0, &day, nullptr, nullptr, nullptr);
    std::snprintf(text, sizeof text, "%f", day);
    EXPECT_STREQ(text, "2450000.833333");
}

struct WindowRow {
    const char* name;
    bool talo;
    uint8_t mode;  // streammode
    uint8_t ignoreOverscan;
    uint32_t bin;
    uint32_t x, y, xsize, ysize;
    uint32_t result;
    uint32_t outY, roiX, roiY, roiW, roiH;
};

const WindowRow WINDOWS[] = {
    {"K42 single, full with overscan ignored: clamped back", false, 0, 1, 1, 0, 0, 9600, 6422, 0, 6456, 0, 34, 9600,
     6422},
    {"K42 single, 100 rows: 300-row floor", false, 0, 0, 1, 8, 2, 64, 100, 0, 300, 8, 34, 64, 100},
    {"K42 single, near the right edge: moved inside", false, 0, 1, 1, 9600 - 30, 0, 30, 400, 0, 434, 9570, 34, 30,
     400},
    {"K42 live", false, 1, 0, 2, 10, 20, 100, 200, 0, 434, 20, 34, 200, 400},
    {"K42 binned wider than the output: refused", false, 0, 0, 2, 0, 0, 4801, 100, ZORVEX_ERROR, 0, 0, 0, 0, 0},
    {"K42 binned taller than the sensor: refused", false, 0, 0, 2, 0, 0, 100, 3212, ZORVEX_ERROR, 0, 0, 0, 0, 0},
    {"K42 past the sensor: refused", false, 1, 0, 1, 9000, 0, 601, 10, ZORVEX_ERROR, 0, 0, 0, 0, 0},
    {"TALO single, full with overscan ignored: whole width", true, 0, 1, 1, 0, 0, 14304, 10748, 0, 10840, 0, 92,
     14304, 10748},
    {"TALO live", true, 1, 0, 1, 5, 7, 64, 32, 0, 124, 5, 92, 64, 32},
    {"TALO binned wider than the output: refused", true, 0, 0, 2, 0, 0, 7153, 10, ZORVEX_ERROR, 0, 0, 0, 0, 0},
};

template <class C>
void checkWindow(C& cam, const WindowRow& row) {
    cam.streammode = row.mode;
    cam.ignoreoverscan = row.ignoreOverscan;
    cam.camxbin = cam.camybin = row.bin;
    cam.chipoutputsizey = cam.roixstart = cam.roiystart = cam.roixsize = cam.roiysize = 0;
    EXPECT_EQ(cam.SetChipResolution(nullptr, row.x, row.y, row.xsize, row.ysize), row.result);
    EXPECT_EQ(cam.chipoutputsizey, row.outY);
    EXPECT_EQ(cam.roixstart, row.roiX);
    EXPECT_EQ(cam.roiystart, row.roiY);
    EXPECT_EQ(cam.roixsize, row.roiW);
    EXPECT_EQ(cam.roiysize, row.roiH);
}

TEST(CooledRules, Window) {
    for (const WindowRow& row : WINDOWS) {
        SCOPED_TRACE(row.name);
        if (row.talo) {
            auto cam = std::make_unique<ZRVK58MTALO>();
            checkWindow(*cam, row);
        } else {
            auto cam = std::make_unique<ZRVK42M>();
            checkWindow(*cam, row);
        }
    }
}

TEST(CooledRules, K42BinModesAndAreas) {
    auto cam = std::make_unique<ZRVK42C>();
    uint32_t x, y, w, h;
    EXPECT_EQ(cam->SetChipBinMode(nullptr, 2, 2), 0u);
    EXPECT_EQ(cam->camxbin, 2u);
    cam->GetEffectiveArea(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<uint32_t>({x, y, w, h}), std::vector<uint32_t>({12, 0, 4788, 3194}));
    cam->GetOverScanArea(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<uint32_t>({x, y, w, h}), std::vector<uint32_t>({0, 0, 5, 3194}));
    // Refused: the bins stay, the areas are those of the bins in force.
    EXPECT_EQ(cam->SetChipBinMode(nullptr, 3, 3), ZORVEX_ERROR);
    EXPECT_EQ(cam->camxbin, 2u);
    cam->GetEffectiveArea(&x, &y, &w, &h);
    EXPECT_EQ(w, 4788u);
    EXPECT_EQ(cam->SetChipBinMode(nullptr, 1, 2), 0u);
    EXPECT_EQ(cam->camxbin, 1u);
}

struct ReadModeRow {
    const char* name;
    ZRVBASE* cam;
    uint32_t count, width, height;
    std::vector<std::string> names;
};

TEST(CooledRules, ReadModes) {
    auto k42 = std::make_unique<ZRVK42C>();
    auto talo = std::make_unique<ZRVK58MTALO>();
    const ReadModeRow rows[] = {
        {"K42", k42.get(), 4, 9600, 6422,
         {"PhotoGraphic DSO 16BIT", "High Gain Mode 16BIT", "Extend Fullwell Mode", "Extend Fullwell 2CMS"}},
        {"TALO", talo.get(), 8, 14304, 10748,
         {"Full Frame Read Mode #0", "Full Frame Read Mode #1", "Full Frame Read Mode #2", "Full Frame Read Mode #3",
          "Full Frame Read Mode #4", "Full Frame Read Mode #5", "Full Frame Read Mode #6",
          "Full Frame Read Mode #7"}},
    };
    for (const ReadModeRow& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t count = 0, w = 1, h = 1, mode = 99;
        EXPECT_EQ(row.cam->GetZORVEXNumberOfReadModes(nullptr, &count), 0u);
        EXPECT_EQ(count, row.count);
        char name[64];
        for (uint32_t m = 0; m < count; ++m) {
            EXPECT_EQ(row.cam->GetZORVEXReadModeName(nullptr, m, name), 0u);
            EXPECT_EQ(std::string(name), row.names[m]);
            EXPECT_EQ(row.cam->GetZORVEXReadModeResolution(nullptr, m, &w, &h), 0u);
            EXPECT_EQ(w, row.width);
            EXPECT_EQ(h, row.height);
        }
        EXPECT_EQ(row.cam->GetZORVEXReadModeName(nullptr, count, name), ZORVEX_ERROR);
        EXPECT_STREQ(name, "NON-EXIST");
        EXPECT_EQ(row.cam->GetZORVEXReadModeResolution(nullptr, count, &w, &h), ZORVEX_ERROR);
        EXPECT_EQ(w + h, 0u);
        EXPECT_EQ(row.cam->SetZORVEXReadMode(nullptr, count - 1), 0u);
        EXPECT_EQ(row.cam->SetZORVEXReadMode(nullptr, count), ZORVEX_ERROR);
        EXPECT_EQ(row.cam->GetZORVEXReadMode(nullptr, &mode), 0u);
        EXPECT_EQ(mode, count - 1);
    }
}

// Availability lists C, M, T-C and T-M: the controls offered, as a set.
TEST(CooledRules, Availability) {
    auto c = std::make_unique<ZRVK42C>();
    auto m = std::make_unique<ZRVK42M>();
    auto tc = std::make_unique<ZRVK58CTALO>();
    auto tm = std::make_unique<ZRVK58MTALO>();
    struct Row {
        const char* name;
        ZRVBASE* cam;
        std::vector<uint32_t> offered;
        uint32_t bayer;
    };
    const Row rows[] = {
        {"C", c.get(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 44, 57, 58, 59, 60, 62, 63},
         4},
        {"M", m.get(), {0, 1, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 36, 44, 48, 57, 58, 60, 62, 63}, 0},
        // The TALO lists with the GPS switch (36), which sets whether live
        // frames carry the GPS head.
        {"T-C", tc.get(),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 36, 44, 48, 57, 58, 59, 60, 62}, 4},
        {"T-M", tm.get(), {0, 1, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 36, 44, 48, 57, 58, 60, 62},
         ZORVEX_ERROR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint32_t> offered;
        for (uint32_t id = 0; id < 70; ++id) {
            if (id != CAM_BAYERTYPE && row.cam->IsChipHasFunction(id) == 0) offered.push_back(id);
        }
        EXPECT_EQ(offered, row.offered);
        EXPECT_EQ(row.cam->IsChipHasFunction(CAM_BAYERTYPE), row.bayer);
    }
}

TEST(CooledRules, Limits) {
    auto c = std::make_unique<ZRVK42C>();
    auto m = std::make_unique<ZRVK42M>();
    auto tc = std::make_unique<ZRVK58CTALO>();
    auto tm = std::make_unique<ZRVK58MTALO>();
    // The mono models offer no white balance: it has no range there.
    struct Row {
        const char* name;
        ZRVBASE* cam;
        double gainMax;
        bool balance;
    };
    const Row rows[] = {{"A (K42M)", m.get(), 200, false},
                        {"B (K42C)", c.get(), 140, true},
                        {"B (TALO colour)", tc.get(), 140, true},
                        {"TALO mono", tm.get(), 339, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double lo = 0, hi = 0, step = 0;
        EXPECT_EQ(row.cam->GetControlMinMaxStepValue(CONTROL_GAIN, &lo, &hi, &step), 0u);
        EXPECT_EQ(hi, row.gainMax);
        lo = hi = 0;
        EXPECT_EQ(row.cam->GetControlMinMaxStepValue(CONTROL_WBRED, &lo, &hi, &step), row.balance ? 0u : ZORVEX_ERROR);
        EXPECT_EQ(lo, row.balance ? 10 : 0);
        EXPECT_EQ(hi, row.balance ? 30 : 0);
        EXPECT_EQ(row.cam->GetControlMinMaxStepValue(CONTROL_EXPOSETIME, &lo, &hi, &step), 0u);
        EXPECT_EQ(hi, 3.6e9);
        EXPECT_EQ(row.cam->GetControlMinMaxStepValue(CONTROL_COOLER, &lo, &hi, &step), 0u);
        EXPECT_EQ(step, 0.5);
        EXPECT_EQ(row.cam->GetControlMinMaxStepValue(CONTROL_DEROWNOISE, &lo, &hi, &step), ZORVEX_ERROR);
    }
}

TEST(CooledRules, Construction) {
    auto c = std::make_unique<ZRVK42C>();
    auto m = std::make_unique<ZRVK42M>();
    auto tc = std::make_unique<ZRVK58CTALO>();
    auto tm = std::make_unique<ZRVK58MTALO>();
    struct Row {
        const char* name;
        ZRVBASE* cam;
        uint32_t w, h;
        double chipw, offset, wb;
        std::vector<uint32_t> effective, overscan;
        uint32_t bayer;
    };
    const Row rows[] = {
        {"ZRVK42C", c.get(), 9600, 6422, 36.096, 30, 10, {24, 0, 9576, 6388}, {0, 0, 10, 6388}, 4},
        {"ZRVK42M", m.get(), 9600, 6422, 36.096, 30, 10, {24, 0, 9576, 6388}, {0, 0, 10, 6388}, 0},
        {"ZRVK58CTALO", tc.get(), 14304, 10748, 53.78304, 30, 10, {58, 92, 14246, 10656}, {0, 0, 0, 0}, 4},
        {"ZRVK58MTALO", tm.get(), 14304, 10748, 53.78304, 255, 0, {58, 92, 14246, 10656}, {0, 0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ZRVBASE& cam = *row.cam;
        EXPECT_EQ(cam.camx, row.w);
        EXPECT_EQ(cam.ccdimagew, row.w);
        EXPECT_EQ(cam.camy, row.h);
        EXPECT_EQ(cam.ccdimageh, row.h);
        EXPECT_EQ(cam.ccdchipw, row.chipw);
        EXPECT_EQ(cam.ccdpixelw, 3.76);
        EXPECT_EQ(cam.camtime, 20000);
        EXPECT_EQ(cam.camgain, 30);
        EXPECT_EQ(cam.camoffset, row.offset);
        EXPECT_EQ(cam.camred2green, row.wb);
        EXPECT_EQ(cam.cambits, 16u);
        EXPECT_EQ(cam.usbtraffic, 50u);
        EXPECT_EQ(cam.bulkinep, 0x81);
        EXPECT_EQ(cam.streammode, 0);
        EXPECT_EQ(cam.flagquit, 1);
        EXPECT_EQ(cam.bayerpattern, row.bayer);
        uint32_t a[4];
        cam.GetEffectiveArea(&a[0], &a[1], &a[2], &a[3]);
        EXPECT_EQ(std::vector<uint32_t>(a, a + 4), row.effective);
        cam.GetOverScanArea(&a[0], &a[1], &a[2], &a[3]);
        EXPECT_EQ(std::vector<uint32_t>(a, a + 4), row.overscan);
        EXPECT_EQ(static_cast<ZRVG3BASE&>(cam).skipframes, 1);
    }
    EXPECT_EQ(c->leftmargin + c->topmargin * 100u, 24u + 3400u);
    EXPECT_EQ(tm->leftmargin + tm->topmargin * 100u, 58u + 9200u);
}

TEST(CooledRules, SensorReadingsWithoutSensors) {
    auto m = std::make_unique<ZRVK42M>();
    double v = 7;
    EXPECT_EQ(m->GetChipHumidity(nullptr, &v), ZORVEX_ERROR);
    EXPECT_EQ(v, 0);
    v = 7;
    EXPECT_EQ(m->GetChipPressure(nullptr, &v), ZORVEX_ERROR);
    EXPECT_EQ(v, 0);
}

// A raw frame of w x h samples whose bytes 0..515 are a head: byte i = i.
std::vector<uint8_t> rawFrame(uint32_t w, uint32_t h, uint32_t bits) {
    std::vector<uint8_t> raw(size_t(w) * h * bits / 8, 0);
    for (size_t i = 0; i < 516; ++i) raw[i] = static_cast<uint8_t>(i);
    raw[0] = raw[1] = raw[2] = 0;
    raw[3] = 7;  // frame number 7
    return raw;
}

TEST(CooledRules, K42HeaderMovesToTheFrameStart) {
    std::vector<uint8_t> raw = rawFrame(600, 300, 16);
    const std::vector<uint8_t> received = raw;
    cooled::ZRVK42BasePixelReAlignment(raw.data(), 600, 300, 16, 1, 0);
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 512, received.begin() + 4));
    EXPECT_TRUE(std::equal(raw.begin() + 512, raw.begin() + 516, received.begin() + 512));
    // GPS off: nothing moves.
    raw = received;
    cooled::ZRVK42BasePixelReAlignment(raw.data(), 600, 300, 16, 0, 0);
    EXPECT_EQ(raw, received);
}

// Samples equal to the text value, as (x, y); the head rows are left out.
std::vector<std::pair<uint32_t, uint32_t>> textPixels(const std::vector<uint8_t>& raw, uint32_t w, uint32_t h,
                                                      uint32_t bits) {
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (uint32_t y = 2; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            uint32_t v = 0;
            std::memcpy(&v, raw.data() + i * bits / 8, bits / 8);
            if (v == 255) found.emplace_back(x, y);
        }
    }
    return found;
}

struct OsdRow {
    const char* name;
    bool talo;
    int32_t mode;
    uint32_t bits;
    uint32_t x0, y0, x1, y1;  // the box the text lies in (empty: nothing drawn)
};

const OsdRow OSD_ROWS[] = {
    {"K42 off", false, 0, 16, 0, 0, 0, 0},
    {"K42 frame number, 16-bit", false, 1, 16, 50, 70, 70, 86},
    {"K42 frame number, 8-bit", false, 1, 8, 50, 70, 70, 86},
    {"K42 GPS lines", false, 2, 8, 50, 70, 500, 210},
    {"K42 mode 3", false, 3, 16, 0, 0, 0, 0},
    {"TALO frame number", true, 1, 16, 150, 170, 170, 186},
    {"TALO mode 2", true, 2, 16, 0, 0, 0, 0},
};

TEST(CooledRules, OverlayNearItsOriginOnly) {
    constexpr uint32_t W = 600, H = 300;
    for (const OsdRow& row : OSD_ROWS) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> raw = rawFrame(W, H, row.bits);
        if (row.talo) {
            cooled::ZRVK58TALOBasePixelReAlignment(raw.data(), W, H, row.bits, row.mode);
        } else {
            cooled::ZRVK42BasePixelReAlignment(raw.data(), W, H, row.bits, 0, row.mode);
        }
        const auto pixels = textPixels(raw, W, H, row.bits);
        if (row.x1 == 0) {
            EXPECT_TRUE(pixels.empty());
            continue;
        }
        EXPECT_FALSE(pixels.empty());
        for (const auto& p : pixels) {
            EXPECT_TRUE(p.first >= row.x0 && p.first < row.x1 && p.second >= row.y0 && p.second < row.y1)
                << p.first << "," << p.second;
        }
    }
}

}  // namespace
