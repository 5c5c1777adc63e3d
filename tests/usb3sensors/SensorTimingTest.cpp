// The sensor bases that write their timing by a layout (K80, K11, K25 and
// the 1920 x 1200 family), one row each: hold, timing registers and release
// at the family's addresses, the long-exposure mode's amplifier switch, and
// offset and gain at the family's registers, against what the simulated
// camera received.
#include <cstdio>
#include <string>

#include "SensorFixture.h"

namespace {

using namespace sensortest;

struct Field {
    uint16_t first;
    int bytes;
};

struct TimingFamily {
    const char* name;  // the log word
    uint32_t type;
    uint16_t bank;  // wValue of the timing writes and the release
    Field vmax, hmax, shs;
    uint16_t release;       // wIndex of the release
    uint16_t amplifierReg;  // cleared before the amplifier switch, which points at it
    uint16_t modeReg;       // written before the timing registers
    double longUs;          // an exposure in the firmware's long-exposure mode
    bool amplifierAfterBlock;  // the long mode sends the amplifier switch again
    bool settingsSendTiming;   // offset and gain send the timing again
    uint16_t settingsBank;
    Field gain, blackLevel;
    uint32_t gain20, offset100;  // register values for gain 20 and offset 100
};

void PrintTo(const TimingFamily& f, std::ostream* os) { *os << f.name; }

const TimingFamily FAMILIES[] = {
    {"ZRVG3K80BASE", 4008, 0, {0x302C, 3}, {0x302F, 2}, {0x3034, 3}, 0x3042, 0, 0, 300e6, true, true, 0,
     {0x301F, 2}, {0x3015, 2}, 170, 400},
    {"ZRVG3K11BASE", 4013, 0, {0x3018, 3}, {0x301B, 2}, {0x3020, 3}, 0x3022, 0, 0x305E, 600e6, true, true, 0,
     {0x3014, 1}, {0x300A, 2}, 67, 100},
    {"ZRVG3K25BASE", 4019, 0, {0x3018, 3}, {0x301B, 2}, {0x3020, 3}, 0x3022, 0x305D, 0, 1e9, false, true, 0,
     {0x3014, 2}, {0x300A, 2}, 200, 100},
    {"ZRVG3K28BASE", 4001, 2, {0x17, 3}, {0x1A, 2}, {0x9A, 3}, 0x9C, 0, 0, 1e8, true, false, 4, {4, 2}, {88, 2}, 20,
     100},
};

std::unique_ptr<ZRVG3SENSORBASE> timingModel(uint32_t type) {
    switch (type) {
        case 4008: return sensorModel<ZRVG3K80BASE>(type);
        case 4013: return sensorModel<ZRVG3K11BASE>(type);
        case 4019: return sensorModel<ZRVG3K25BASE>(type);
        default: return usb3test::makeModel(type);
    }
}

// A control OUT request as the camera received it.
struct Request {
    uint8_t request;
    uint16_t value, index;
    uint8_t byte;
};

class SensorTiming : public usb3test::Usb3CameraTest<ZRVG3SENSORBASE>,
                     public ::testing::WithParamInterface<TimingFamily> {
protected:
    std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) override {
        return type == 4001 ? sim::makeK28Camera(type) : sim::makeUncooledSensorCamera(type);
    }
    std::unique_ptr<ZRVG3SENSORBASE> modelObject(uint32_t type) override { return timingModel(type); }

    const TimingFamily& family() const { return GetParam(); }

    // Plugged, with the whole sensor as the region (which sets the frame base).
    void plugFamily() {
        ASSERT_NO_FATAL_FAILURE(plug(family().type));
        ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, cam->ccdimagew, cam->ccdimageh), 0u);
        driver->log().clear();
        log.clear();
    }

    std::vector<Request> requests() const {
        std::vector<Request> out;
        for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::Control)) {
            if ((e.requestType & 0x80) == 0) out.push_back({e.request, e.value, e.index, e.data.at(0)});
        }
        return out;
    }

    uint32_t reg(uint16_t bank, const Field& f) const { return sensor(bank, f.first, f.bytes); }

    // The timing the class logged last: hmax, vmax, shs.
    std::vector<uint32_t> loggedTiming() const {
        const std::string head = std::string("ZORVEX|") + family().name + "|SetChipExposeTime|hmax %x vmax %x shs %x";
        std::vector<uint32_t> out;
        for (const std::string& line : log.lines()) {
            unsigned h = 0, v = 0, s = 0;
            if (std::sscanf(line.c_str(), head.c_str(), &h, &v, &s) == 3) out = {h, v, s};
        }
        return out;
    }

    // The sensor registers hold the logged timing, and the timing writes
    // went out together in the layout's order.
    void expectTimingWritten() {
        const TimingFamily& f = family();
        const std::vector<uint32_t> t = loggedTiming();
        ASSERT_EQ(t.size(), 3u) << "the timing is logged";
        EXPECT_EQ(reg(f.bank, f.hmax), t[0]);
        EXPECT_EQ(reg(f.bank, f.vmax), t[1]);
        EXPECT_EQ(reg(f.bank, f.shs), t[2]);

        std::vector<uint16_t> expected;
        if (f.modeReg != 0) expected.push_back(f.modeReg);
        for (const Field& field : {f.vmax, f.hmax, f.shs}) {
            for (int i = 0; i < field.bytes; ++i) expected.push_back(static_cast<uint16_t>(field.first + i));
        }
        const std::vector<Request> all = requests();
        std::vector<uint16_t> written;
        bool started = false;
        for (const Request& r : all) {
            started = started || (r.request == 0xB8 && r.index == expected.front());
            if (!started) continue;
            if (r.request != 0xB8 || written.size() == expected.size()) break;
            EXPECT_EQ(r.value, f.bank);
            written.push_back(r.index);
        }
        EXPECT_EQ(written, expected);
    }

    // Held and clocked first (with the amplifier switch at the family's
    // register), released last at the family's release register.
    void expectHeldAndReleased() {
        const TimingFamily& f = family();
        const std::vector<Request> all = requests();
        ASSERT_GE(all.size(), 4u);
        EXPECT_EQ(all[0].request, 0xD0);
        EXPECT_EQ(all[0].byte, 0);
        EXPECT_EQ(all[1].request, 0xC8);
        EXPECT_EQ(all[1].byte, 1);
        size_t next = 2;
        if (f.amplifierReg != 0) {
            EXPECT_EQ(all[2].request, 0xB8);
            EXPECT_EQ(all[2].index, f.amplifierReg);
            EXPECT_EQ(all[2].byte, 0);
            next = 3;
        }
        EXPECT_EQ(all[next].request, 0xF1);
        EXPECT_EQ(all[next].index, f.amplifierReg);
        const Request& last = all.back();
        EXPECT_EQ(last.request, 0xD0);
        EXPECT_EQ(last.value, f.bank);
        EXPECT_EQ(last.index, f.release);
        EXPECT_EQ(last.byte, 1);
    }
};

// A frame that fits, a stretched frame and a long exposure.
TEST_P(SensorTiming, TimingGoesToTheFamilysRegisters) {
    ASSERT_NO_FATAL_FAILURE(plugFamily());
    for (double us : {20000.0, 1e6, family().longUs}) {
        SCOPED_TRACE(us);
        driver->log().clear();
        log.clear();
        ASSERT_EQ(cam->SetChipExposeTime(handle(), us), 0u);
        EXPECT_EQ(cam->camtime, us);
        EXPECT_EQ(cam->isexposureupdate.load(), 1);
        expectTimingWritten();
        expectHeldAndReleased();
    }
}

// With CONTROL_AMPV 0 the switch is off for a frame and on in the firmware's
// long-exposure mode, sent right after the block.
TEST_P(SensorTiming, LongExposureModeSwitchesTheAmplifier) {
    ASSERT_NO_FATAL_FAILURE(plugFamily());
    cam->camampv = 0.0;
    ASSERT_EQ(cam->SetChipExposeTime(handle(), family().longUs), 0u);
    const std::vector<Request> all = requests();
    std::vector<size_t> blocks;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].request == 0xF0) blocks.push_back(i);
    }
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<sim::LogEntry> amplifier = controls(0xF1);
    ASSERT_FALSE(amplifier.empty());
    EXPECT_EQ(amplifier.front().data, Bytes{0});
    ASSERT_LT(blocks[0] + 1, all.size());
    const Request& after = all[blocks[0] + 1];
    if (family().amplifierAfterBlock) {
        EXPECT_EQ(after.request, 0xF1);
        EXPECT_EQ(after.index, 0);
        EXPECT_EQ(after.byte, 1);
        EXPECT_EQ(amplifier.size(), 2u);
    } else {
        EXPECT_NE(after.request, 0xF1);
        EXPECT_EQ(amplifier.size(), 1u);
    }
}

// Offset and gain land in the family's registers; the classes that send
// them with the timing send the whole timing again, under their own name.
TEST_P(SensorTiming, OffsetAndGainAtTheFamilysRegisters) {
    const TimingFamily& f = family();
    ASSERT_NO_FATAL_FAILURE(plugFamily());
    cam->isoffsetupdate = 0;
    cam->isgainupdate = 0;
    ASSERT_EQ(cam->SetChipOffset(handle(), 100), 0u);
    ASSERT_EQ(cam->SetChipGain(handle(), 20), 0u);
    EXPECT_EQ(cam->camoffset, 100.0);
    EXPECT_EQ(cam->camgain, 20.0);
    EXPECT_EQ(cam->isoffsetupdate.load(), 1);
    EXPECT_EQ(cam->isgainupdate.load(), 1);
    EXPECT_EQ(reg(f.settingsBank, f.gain), f.gain20);
    EXPECT_EQ(reg(f.settingsBank, f.blackLevel), f.offset100);
    EXPECT_TRUE(log.hasLine(std::string("ZORVEX|") + f.name + "|SetChipOffset|camoffset 100.000000"));
    EXPECT_TRUE(log.hasLine(std::string("ZORVEX|") + f.name + "|SetChipGain|camgain 20.000000"));
    EXPECT_EQ(controls(0xD0).size(), f.settingsSendTiming ? 4u : 0u) << "a hold and a release each";
    if (f.settingsSendTiming) {
        EXPECT_EQ(loggedTiming().size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SensorTiming, testing::ValuesIn(FAMILIES),
                         [](const testing::TestParamInfo<TimingFamily>& info) {
                             return std::to_string(info.param.type);
                         });

}  // namespace
