// A USB2 CMOS camera driven through the C API (test::CameraApiFixture), with
// what its simulated camera was sent: sensor register writes in order, the
// long-exposure blocks, the guide requests; and which of its frames a picture
// is, with when that frame began and how long it lasted.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cameras/usb2/ZRVG2LBASE.h"
#include "tests/support/CameraApiFixture.h"

namespace usb2test {

using test::Picture;
using test::Region;

constexpr uint8_t SENSOR_WRITE = 0xBB;
constexpr uint8_t LONG_EXPOSURE = 0xC1;

// A model and the sensor pixel its image's (0, 0) is in the pattern (its
// window registers count from there).
struct ModelOrigin {
    uint32_t type;
    uint32_t originX, originY;
};

inline void PrintTo(const ModelOrigin& m, std::ostream* os) { *os << m.type; }

// Every model of the family that takes frames.
constexpr ModelOrigin USB2_MODELS[] = {{3001, 16, 8}, {3002, 4, 4},   {3003, 4, 4},   {3008, 4, 4},
                                       {3009, 4, 4},  {3010, 4, 4},   {3011, 16, 54}, {3012, 0, 0},
                                       {3013, 4, 4},  {3014, 16, 54}, {3015, 28, 20}, {3016, 4, 4}};

class Usb2Fixture : public test::CameraApiFixture {
protected:
    struct RegWrite {
        uint16_t reg, value;
    };
    // Sensor register writes since the log was cleared.
    std::vector<RegWrite> writes() const {
        std::vector<RegWrite> out;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            if (e.data.size() >= 2) out.push_back({e.index, static_cast<uint16_t>(e.data[0] << 8 | e.data[1])});
        }
        return out;
    }
    // The last value written to a register (-1: none).
    int32_t lastWrite(uint16_t reg) const {
        int32_t v = -1;
        for (const RegWrite& w : writes()) {
            if (w.reg == reg) v = w.value;
        }
        return v;
    }
    // The data of the last long-exposure block (empty: none).
    std::vector<uint8_t> lastLongExposure() const {
        const std::vector<sim::LogEntry> blocks = controls(LONG_EXPOSURE);
        return blocks.empty() ? std::vector<uint8_t>() : blocks.back().data;
    }

    bool offered(uint32_t control) const { return IsZORVEXControlAvailable(h, control) == 0; }

    // The end of the control's range other than its reading; false when the
    // camera offers no other value.
    bool otherEnd(uint32_t control, double* value) const {
        double lo = NAN, hi = NAN, step = NAN;
        if (!offered(control) || GetZORVEXParamMinMaxStep(h, control, &lo, &hi, &step) != 0 || !(lo < hi)) {
            return false;
        }
        *value = GetZORVEXParam(h, control) == hi ? lo : hi;
        return true;
    }

public:
    // How a delivered sample carries the camera's: 8-bit, 12 significant
    // bits of a 16-bit sample, or an 8-bit sample widened into the high byte.
    enum class Samples { Eight, Twelve, Widened };

protected:
    // The number of the camera's frame the one-channel picture shows, binned
    // bin x bin from sensor pixel (x0, y0) on, its samples as said; -1 when
    // none of the frames made so far is it (test::frameOf).
    int64_t frameShown(const Picture& p, Samples samples, uint32_t bin, uint32_t x0, uint32_t y0) const {
        test::SampleRule rule;
        switch (samples) {
            case Samples::Eight: rule = test::binnedSensor(8, 8, bin, x0, y0); break;
            case Samples::Twelve: rule = test::binnedSensor(16, 12, bin, x0, y0); break;
            case Samples::Widened:
                rule = [=](uint32_t i, uint32_t j, uint32_t n) {
                    return test::binnedSample(x0 + i * bin, y0 + j * bin, n, 8, 8, bin) << 8;
                };
                break;
        }
        return test::frameOf(p, usb2cam->framesMade(), rule);
    }

    // The frame the picture shows, whatever its samples carry (-1: none).
    int64_t anyFrameShown(const Picture& p, uint32_t bin, uint32_t x0, uint32_t y0) const {
        if (p.bpp == 8) return frameShown(p, Samples::Eight, bin, x0, y0);
        const int64_t n = frameShown(p, Samples::Twelve, bin, x0, y0);
        return n >= 0 ? n : frameShown(p, Samples::Widened, bin, x0, y0);
    }

    // Frame n of the picture began after the camera had begun `begunBefore`
    // frames, and no setting reached the camera after it began: it was
    // exposed under the settings the camera holds now. Call it once the
    // stream is stopped; the camera remembers the first frames after a start
    // only. Answers what the camera recorded of the frame.
    sim::Usb2Camera::FrameRecord expectExposedUnderTheSettings(int64_t n, uint32_t begunBefore) const {
        sim::Usb2Camera::FrameRecord record;
        EXPECT_GE(n, 0) << "the picture is no frame of the camera";
        if (n < 0) return record;
        EXPECT_GE(n, int64_t(begunBefore)) << "frame " << n << " began before the change";
        EXPECT_TRUE(usb2cam->frameRecord(static_cast<uint32_t>(n), &record))
            << "frame " << n << " is not among the first after the camera's last start";
        EXPECT_EQ(record.settingsBefore, usb2cam->settingsTaken())
            << "frame " << n << " was exposed while settings changed";
        return record;
    }
};

}  // namespace usb2test
