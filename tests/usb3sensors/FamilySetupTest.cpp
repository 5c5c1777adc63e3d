// The set-up of the uncooled sensor families as rows of one table: exposure
// timing (frame, line and shutter lengths at the family's register
// addresses, the firmware's long-exposure block and amplifier switch), gain
// and black level, and the depth switch, against the requests and sensor
// registers the simulated camera received. A family joins with its rows.
#include <string>
#include <utility>
#include <vector>

#include "SensorFixture.h"

namespace {

using namespace sensortest;

// A sensor register and the value it must hold.
struct Reg {
    uint16_t address;
    int bytes;
    uint32_t value;
};

struct TimingRow {
    const char* name;
    bool superspeed;
    uint32_t bits, traffic;
    double ampv, exposure;
    uint32_t hmax, vmax, shs, count;
    Bytes block;                    // the long-exposure block, or none
    std::vector<Bytes> amplifier;  // the amplifier switch (0xF1) requests
};

struct GainRow {
    const char* name;
    uint8_t lpmode;
    uint32_t bits;
    double gain, offset;
    std::vector<Reg> registers;
};

struct DepthRow {
    uint32_t bits, cambits, chipbits;
    uint8_t flag;      // the depth request's byte and the camera's flag
    uint32_t lineBase;  // hmax_ref after the switch; 0: not looked at
    bool newLine = false;  // the line base differs from the row before's
};

struct Family {
    uint32_t type;
    // Timing: the registers of frame length, line length, shutter and (0
    // for none) the firmware's repeat count, set up for the full region.
    uint16_t vmaxAt, hmaxAt, shsAt, countAt;
    Region full;
    uint32_t fullOutX, fullOutY;  // the geometry the full region gives; 0: not looked at
    uint32_t lineBase[2];         // hmax_ref at high speed and SuperSpeed; 0: not looked at
    uint32_t frameBase;           // vmax_ref
    uint16_t releasedAt;          // wIndex of the last hold/release request (0xD0)
    uint16_t firmwareIndex;       // wIndex of the block and amplifier requests; 0: not looked at
    double usPerClock;            // frame period = vmax * hmax * this * (count + 1); 0: not looked at
    double periodTolerance;
    std::vector<Reg> timingAlways;  // registers every timing set-up writes so
    std::vector<TimingRow> timing;
    std::vector<GainRow> gain;
    std::vector<DepthRow> depth;
    uint32_t depthWindowWrites;  // sensor writes of a depth switch (the window again); 0: not looked at
    size_t depthSettingsAgain;    // 0xC8 requests of a depth switch (the settings sent again); 0: not looked at
    const char* timingLog;  // a line the timing rows leave in the debug log; "" for none
    std::vector<std::pair<std::string, size_t>> depthLog;  // lines of the depth rows, how often each
    // Sensor writes of the exposure timed again after the window, where a
    // depth switch gives another line base.
    uint32_t depthTimingWrites = 0;
};

const Bytes BLOCK_4096_LINES = {0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0};
const Bytes K80_BLOCK_300S = {0x56, 0xCA, 0x00, 0x00, 0x10, 0, 0, 0};

// 1920 x 1200 of 3.75 um: a gain above 48 reads as 48 (the table ends
// there); beyond the frame counter the line stretches.
const Family K11{
    4013, 0x3018, 0x301B, 0x3020, 0, {0, 0, 1920, 1200}, 0, 0, {10260, 1174}, 1249, 0x3022, 0,
    0.009998222222222223, 1e-3, {{0x305E, 1, 0x20}},
    {
        {"10 ms fits the frame", true, 16, 0, 0, 10000, 0x496, 0x4E1, 397, 0, {}, {{0}}},
        {"20 ms stretches the frame", true, 16, 0, 0, 20000, 1174, 1703, 0, 0, {}, {{0}}},
        {"1 s", false, 16, 30, 0, 1e6, 34260, 2919, 0, 0, {}, {{0}}},
        {"600 s stretches the line", false, 16, 30, 0, 600e6, 57230, 0xFFFFF, 0, 0, BLOCK_4096_LINES, {{0}, {1}}},
        {"2000 s: the line at its cap", false, 16, 30, 0, 2000e6, 0xFFFF, 0xFFFFF, 0, 0, BLOCK_4096_LINES,
         {{0}, {1}}},
    },
    {
        {"gain 0", 0, 16, 0, 300, {{0x3014, 1, 0}}},
        {"gain 1", 0, 16, 1, 300, {{0x3014, 1, 3}}},
        {"gain 2", 0, 16, 2, 300, {{0x3014, 1, 7}}},
        {"gain 3", 0, 16, 3, 300, {{0x3014, 1, 10}}},
        {"gain 47", 0, 16, 47, 300, {{0x3014, 1, 157}}},
        {"gain 48", 0, 16, 48, 300, {{0x3014, 1, 160}}},
        {"gain 49 reads as 48", 0, 16, 49, 300, {{0x3014, 1, 160}}},
        {"gain 200 reads as 48", 0, 16, 200, 300, {{0x3014, 1, 160}}},
        {"negative gain reads as 0", 0, 16, -1, 300, {{0x3014, 1, 0}, {0x300A, 1, 0x2C}, {0x300B, 1, 1}}},
    },
    {{16, 16, 12, 1, 0}, {10, 8, 8, 0, 0}},
    0, 0, "ZORVEX|ZRVG3K11BASE|SetChipExposeTime|exptime 10000.7",
    {{"ZORVEX|ZRVG3K11BASE|SetChipBitsMode|12bits mode", 1}},
};

// 1280 x 960: the firmware is told the frame's length at index 0x305D; a
// gain above 72 reads as 72, with the high-conversion switch from 8 on.
const Family K25{
    4019, 0x3018, 0x301B, 0x3020, 0, {0, 0, 1280, 960}, 1284, 984, {0, 0}, 992, 0x3022, 0x305D, 0, 0, {},
    {
        {"10 ms fits the frame", true, 8, 30, 1, 10000, 3445, 0x3E0, 526, 0, {}, {{1}}},
        {"1 s stretches the frame", false, 16, 30, 1, 1e6, 36520, 4381, 0, 0, {0x0D, 0x1D, 0x00, 0x00, 0x10, 0, 0, 0},
         {{1}}},
        {"1000 s: the line at its cap", false, 16, 30, 1, 1e9, 0xFFFF, 0xFFFFF, 0, 0,
         {0xD5, 0xE9, 0x00, 0x42, 0x10, 0, 0, 0}, {{1}}},
        {"40 s stretches the line", true, 8, 30, 1, 40e6, 6103, 0xFFFFF, 0, 0, {0x54, 0xE4, 0x00, 0x1C, 0x10, 0, 0, 0},
         {{1}}},
        {"7 s: the line at its floor", true, 8, 0, 1, 7e6, 1125, 0xFFFFF, 53019, 0,
         {0x56, 0x9A, 0x00, 0x10, 0x10, 0, 0, 0}, {{1}}},
    },
    {
        {"gain 0", 0, 8, 0, 300, {{0x3009, 1, 0}, {0x3014, 2, 0}}},
        {"gain 7", 0, 8, 7, 300, {{0x3009, 1, 0}, {0x3014, 2, 70}}},
        {"gain 8: high conversion", 0, 8, 8, 300, {{0x3009, 1, 0x10}, {0x3014, 2, 80}}},
        {"gain 72", 0, 8, 72, 300, {{0x3009, 1, 0x10}, {0x3014, 2, 720}}},
        {"gain 73 reads as 72", 0, 8, 73, 300, {{0x3009, 1, 0x10}, {0x3014, 2, 720}}},
        {"gain 500 reads as 72, low byte first", 0, 8, 500, 300,
         {{0x3009, 1, 0x10}, {0x3014, 1, 0xD0}, {0x3015, 1, 2}, {0x300A, 1, 0x2C}, {0x300B, 1, 1}}},
    },
    {{16, 16, 12, 1, 4820}},
    // The exposure timed for the new line with the window, then the four
    // settings sent again.
    0, 5, "",
    {{"ZORVEX|ZRVG3K25BASE|SetChipBitsMode|12bits mode", 1}},
};

// 3056 x 2048: long exposures run as repeated frames of 5 s (the count);
// a gain above 51 reads as 51, with a table of its own in low-power mode.
const Family K80{
    4008, 0x302C, 0x302F, 0x3034, 0x3041, {0, 0, 3056, 2048}, 0, 0, {7032, 1008}, 2111, 0x3042, 0, 1.0 / 55, 1, {},
    {
        {"20 ms fits the frame", true, 16, 0, 0, 20000, 1008, 2111, 1019, 0, {}, {{0}}},
        {"1 s stretches the frame", false, 16, 50, 0, 1e6, 11832, 4648, 0, 0, {}, {{0}}},
        {"300 s: 60 frames of 5 s", false, 16, 50, 0, 300e6, 11832, 23242, 0, 59, K80_BLOCK_300S, {{0}, {1}}},
        {"amplifier always on", false, 16, 50, 1, 300e6, 11832, 23242, 0, 59, K80_BLOCK_300S, {{1}, {1}}},
        {"amplifier on, short", false, 16, 50, 1, 1e6, 11832, 4648, 0, 0, {}, {{1}}},
        {"amplifier always off", false, 16, 50, 2, 300e6, 11832, 23242, 0, 59, K80_BLOCK_300S, {{0}, {0}}},
        {"count capped", false, 16, 50, 0, 4e11, 11832, 23242, 0, 0xFFFF, K80_BLOCK_300S, {{0}, {1}}},
    },
    {
        {"gain 30", 0, 16, 30, 100, {{0x301B, 1, 30}, {0x301F, 1, 0x0E}, {0x3020, 1, 1}, {0x3015, 2, 400}}},
        {"gain 30, low-power table", 1, 16, 30, 100, {{0x301B, 1, 0}, {0x301F, 1, 0x2C}, {0x3020, 1, 1}, {0x3015, 2, 400}}},
        {"gain 3 is 0", 0, 16, 3, 0, {{0x301B, 1, 30}, {0x301F, 1, 0}, {0x3020, 1, 0}, {0x3015, 2, 0}}},
        {"gain 4", 0, 16, 4, 0, {{0x301B, 1, 30}, {0x301F, 1, 10}, {0x3020, 1, 0}, {0x3015, 2, 0}}},
        {"gain 51", 0, 16, 51, 0, {{0x301B, 1, 30}, {0x301F, 1, 0xE0}, {0x3020, 1, 1}, {0x3015, 2, 0}}},
        {"gain 60 reads as 51", 0, 16, 60, 0, {{0x301B, 1, 30}, {0x301F, 1, 0xE0}, {0x3020, 1, 1}, {0x3015, 2, 0}}},
        {"gain 1000, low-power table", 1, 16, 1000, 0, {{0x301B, 1, 0}, {0x301F, 1, 0xE0}, {0x3020, 1, 1}, {0x3015, 2, 0}}},
        {"negative gain reads as 0", 0, 16, -5, 0, {{0x301B, 1, 30}, {0x301F, 1, 0}, {0x3020, 1, 0}, {0x3015, 2, 0}}},
        {"offset at 8 bits", 0, 8, 30, 100, {{0x301B, 1, 30}, {0x301F, 1, 0x0E}, {0x3020, 1, 1}, {0x3015, 2, 100}}},
        {"largest offset at 16 bits", 0, 16, 30, 1023,
         {{0x301B, 1, 30}, {0x301F, 1, 0x0E}, {0x3020, 1, 1}, {0x3015, 2, 4095}}},
    },
    // 16 bits carry 14 significant bits; any depth but 8 and 16 is 8.
    {{16, 16, 14, 1, 1008, false}, {8, 8, 8, 0, 504, true}, {12, 8, 8, 0, 504, false}, {16, 16, 14, 1, 1008, true}},
    12, 0, "",
    {{"ZORVEX|ZRVG3K80BASE|SetChipBitsMode|16bits mode", 2}, {"ZORVEX|ZRVG3K80BASE|SetChipBitsMode|8bits mode", 1}},
    15,
};

template <class Base>
const Family& familyOf();
template <>
const Family& familyOf<ZRVG3K11BASE>() { return K11; }
template <>
const Family& familyOf<ZRVG3K25BASE>() { return K25; }
template <>
const Family& familyOf<ZRVG3K80BASE>() { return K80; }

template <class Base>
class FamilySetup : public SensorTest<Base> {
protected:
    void SetUp() override {
        SensorTest<Base>::SetUp();
        ASSERT_NO_FATAL_FAILURE(this->plug(family().type));
    }

    static const Family& family() { return familyOf<Base>(); }

    void expectRegisters(const std::vector<Reg>& registers) const {
        for (const Reg& r : registers) EXPECT_EQ(this->reg(r.address, r.bytes), r.value) << std::hex << r.address;
    }
};

struct FamilyName {
    template <class Base>
    static std::string GetName(int) {
        return std::to_string(familyOf<Base>().type);
    }
};

using Families = testing::Types<ZRVG3K11BASE, ZRVG3K25BASE, ZRVG3K80BASE>;
TYPED_TEST_SUITE(FamilySetup, Families, FamilyName);

TYPED_TEST(FamilySetup, ExposureTiming) {
    const Family& f = this->family();
    auto* cam = this->cam;
    for (const TimingRow& r : f.timing) {
        SCOPED_TRACE(r.name);
        cam->is_superspeed = r.superspeed ? 1 : 0;
        cam->cambits = r.bits;
        cam->usbtraffic = r.traffic;
        cam->camampv = r.ampv;
        ASSERT_EQ(cam->SetChipResolution(this->handle(), f.full.x, f.full.y, f.full.xsize, f.full.ysize), 0u);
        if (f.fullOutX != 0) {
            EXPECT_EQ(cam->chipoutputsizex, f.fullOutX);
            EXPECT_EQ(cam->chipoutputsizey, f.fullOutY);
        }
        if (f.lineBase[0] != 0) {
            EXPECT_EQ(cam->hmax_ref, f.lineBase[r.superspeed ? 1 : 0]);
        }
        EXPECT_EQ(cam->vmax_ref, f.frameBase);
        this->driver->log().clear();
        EXPECT_EQ(cam->SetChipExposeTime(this->handle(), r.exposure), 0u);
        EXPECT_EQ(cam->camtime, r.exposure);
        EXPECT_EQ(this->reg(f.vmaxAt, 3), r.vmax);
        EXPECT_EQ(this->reg(f.hmaxAt, 2), r.hmax);
        EXPECT_EQ(this->reg(f.shsAt, 3), r.shs);
        if (f.countAt != 0) {
            EXPECT_EQ(this->reg(f.countAt, 2), r.count);
        }
        this->expectRegisters(f.timingAlways);

        const std::vector<sim::LogEntry> block = this->controls(0xF0);
        ASSERT_EQ(block.size(), r.block.empty() ? 0u : 1u);
        if (!r.block.empty()) {
            EXPECT_EQ(block[0].data, r.block);
        }
        const std::vector<sim::LogEntry> amplifier = this->controls(0xF1);
        ASSERT_EQ(amplifier.size(), r.amplifier.size());
        for (size_t i = 0; i < amplifier.size(); ++i) EXPECT_EQ(amplifier[i].data, r.amplifier[i]);
        if (f.firmwareIndex != 0) {
            for (const sim::LogEntry& e : block) EXPECT_EQ(e.index, f.firmwareIndex);
            for (const sim::LogEntry& e : amplifier) EXPECT_EQ(e.index, f.firmwareIndex);
            EXPECT_EQ(this->writes().at(0), (Write{0, f.firmwareIndex, 0}));
        }
        EXPECT_EQ(this->controls(0xD0).back().index, f.releasedAt);
        if (f.usPerClock != 0) {
            EXPECT_NEAR(this->simcam->framePeriodUs(), double(r.vmax) * r.hmax * f.usPerClock * (r.count + 1),
                        f.periodTolerance);
        }
    }
    if (*f.timingLog != 0) {
        EXPECT_TRUE(this->log.contains(f.timingLog));
    }
}

// The stored gain keeps the caller's value, whatever the register holds.
TYPED_TEST(FamilySetup, GainAndBlackLevel) {
    auto* cam = this->cam;
    for (const GainRow& r : this->family().gain) {
        SCOPED_TRACE(r.name);
        cam->lpmode = r.lpmode;
        cam->cambits = r.bits;
        ASSERT_EQ(cam->SetChipGain(this->handle(), r.gain), 0u);
        ASSERT_EQ(cam->SetChipOffset(this->handle(), r.offset), 0u);
        EXPECT_EQ(cam->camgain, r.gain);
        EXPECT_EQ(cam->isgainupdate.load(), 1);
        this->expectRegisters(r.registers);
    }
}

TYPED_TEST(FamilySetup, DepthSwitch) {
    const Family& f = this->family();
    auto* cam = this->cam;
    ASSERT_EQ(cam->SetChipResolution(this->handle(), 0, 0, 640, 480), 0u);
    for (const DepthRow& r : f.depth) {
        SCOPED_TRACE(r.bits);
        this->driver->log().clear();
        EXPECT_EQ(cam->SetChipBitsMode(this->handle(), r.bits), 0u);
        EXPECT_EQ(cam->cambits, r.cambits);
        EXPECT_EQ(cam->chipoutputbits, r.chipbits);
        EXPECT_EQ(cam->outputbits, double(r.chipbits));
        if (r.lineBase != 0) {
            EXPECT_EQ(cam->hmax_ref, r.lineBase);
        }
        EXPECT_EQ(this->controls(0xD1).at(0).data, Bytes{r.flag});
        EXPECT_EQ(this->simcam->registers().depthFlag, r.flag);
        if (f.depthWindowWrites != 0) {
            EXPECT_EQ(this->writes().size(), f.depthWindowWrites + (r.newLine ? f.depthTimingWrites : 0))
                << "the window is programmed again" << (r.newLine ? ", then the exposure for its line" : "");
        }
        if (f.depthSettingsAgain != 0) {
            EXPECT_EQ(this->controls(0xC8).size(), f.depthSettingsAgain) << "the settings are sent again";
        }
    }
    for (const auto& line : f.depthLog) EXPECT_EQ(this->log.count(line.first), line.second) << line.first;
}

}  // namespace
