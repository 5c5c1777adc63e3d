// The 1280 x 960 sensor: register shadow, exposure arithmetic with the
// camera-timed long exposure, gain ladder, read-out choice by output size.
#include "cameras/usb2/ZRVG2LBASE.h"

#include <algorithm>
#include <cmath>

#include "cameras/usb2/SensorReadouts.h"
#include "cameras/usb2/SensorRegisters.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/TransferScope.h"

namespace {

constexpr uint16_t REG_GAIN_BITS = 0x30B0;
constexpr uint16_t REG_ADC_GAIN = 0x3EE4;
constexpr uint16_t REG_GLOBAL_GAIN = 0x305E;
constexpr uint32_t LEAVE_LONG_EXPOSURE_MS = 300;

// The write order of the shadow; the colour gains and the global gain are
// written by camera kind, the integration time after the long-exposure request.
constexpr uint16_t WRITE_ORDER[ZRVG2LBASE::SHADOW_ENTRIES] = {
    0x3002, 0x3004, 0x3006, 0x3008, 0x300A, 0x301A, 0x300C, 0x302A, 0x302C, 0x302E, 0x3030,
    0x3082, 0x30B0, 0x3EE4, 0x3064, 0x301E, 0x3058, 0x305A, 0x305C, 0x3056, 0x305E, 0x3012};
constexpr size_t COMMON_ENTRIES = 16;  // up to 0x301E
constexpr size_t GLOBAL_GAIN_ENTRY = 20;

struct Write {
    uint16_t reg, value;
};
constexpr Write INIT_ANALOG[] = {
    {0x309E, 0x018A}, {0x301A, 0x10D8}, {0x3082, 0x0029}, {0x301E, 0x00C8}, {0x3EDA, 0x0F03},
    {0x3EDE, 0xC007}, {0x3ED8, 0x01EF}, {0x3EE2, 0xA46B}, {0x3EE0, 0x067D}, {0x3EDC, 0x0070},
    {0x3044, 0x0404}, {0x3EE6, 0x4303}, {0x3EE4, 0xD208}, {0x3ED6, 0x00BD}, {0x3EE6, 0x8303},
    {0x30E4, 0x6372}, {0x30E2, 0x7253}, {0x30E0, 0x5470}, {0x30E6, 0xC4CC}, {0x30E8, 0x8050},
};

}  // namespace

ZRVG2LBASE::ZRVG2LBASE() {
    ZLOG("ZORVEX|ZRVG2LBASE|ZRVG2LBASE|ZRVG2LBASE()");
    camtime = 20000;
    camgain = 1.0;
    camspeed = 0;
    camred2green = camblue2green = camgreen = 0;
    ccdchipw = 4.8;
    ccdchiph = 3.6;
    ccdpixelw = ccdpixelh = 3.75;
    bulkinep = 0x82;
    intinlen = 64;
    cambits = 8;
    camx = ccdimagew = usb2::SENSOR_W;
    camy = ccdimageh = usb2::SENSOR_H;
    camchannels = 1;
    usbtraffic = 30;
    for (size_t i = 0; i < SHADOW_ENTRIES; ++i) shadow[i] = {WRITE_ORDER[i], 0, NEVER_WRITTEN};
    Shadow(0x3002).value = 4;
    Shadow(0x3004).value = 4;
    Shadow(0x3006).value = 963;
    Shadow(0x3008).value = 1283;
    Shadow(0x300A).value = 990;
    Shadow(0x301A).value = 0x10DC;
    Shadow(usb2::REG16_LINE_LENGTH).value = LineLength(usbtraffic);
    Shadow(REG_GAIN_BITS).value = 0x5330;
    Shadow(0x3064).value = 0x1802;
    Shadow(REG_GLOBAL_GAIN).value = 32;
    longexcess = lastlongexcess = 0;
    longexposure = lastlongexposure = 1;
    islive = 0;
    streammode = 1;
    chipoutputbits = 8;
    forcebinupdate = 0;
    guideportonoff = 1;
    guide16bit = 1;
    IsColor = 0;
}

ZRVG2LBASE::~ZRVG2LBASE() { ZLOG("ZORVEX|ZRVG2LBASE|~ZRVG2LBASE|~ZRVG2LBASE"); }

ZRVG2LBASE::ShadowEntry& ZRVG2LBASE::Shadow(uint16_t reg) {
    for (ShadowEntry& e : shadow) {
        if (e.reg == reg) return e;
    }
    return shadow[SHADOW_ENTRIES - 1];  // every caller names a register of the list
}

uint32_t ZRVG2LBASE::ShadowValue(uint16_t reg) const {
    for (const ShadowEntry& e : shadow) {
        if (e.reg == reg) return e.value;
    }
    return 0;
}

uint32_t ZRVG2LBASE::LineLength(uint32_t traffic) const {
    return 50 * traffic + (chipoutputsizex == usb2::SENSOR_W || chipoutputsizex == 0 ? 1650 : 1388);
}

// ---- Start-up ----

void ZRVG2LBASE::InitCmos(void* handle) {
    I2CTwoWrite(handle, 0x30D4, 0xE00F);
    I2CTwoWrite(handle, 0x301A, 0x0001);
    I2CTwoWrite(handle, 0x301A, 0x10D8);
    Sleep(100);
    I2CTwoWrite(handle, 0x3088, 0x8000);
    for (uint16_t word : SEQUENCER) I2CTwoWrite(handle, 0x3086, word);
    for (const Write& w : INIT_ANALOG) I2CTwoWrite(handle, w.reg, w.value);
    Sleep(200);
    I2CTwoWrite(handle, 0x30BA, 0x000A);
}

uint32_t ZRVG2LBASE::DisConnectCamera(void* handle) {
    lastspeed = NEVER_WRITTEN;
    return ZRVG2BASE::DisConnectCamera(handle);
}

double ZRVG2LBASE::SetPll(void* /*handle*/, uint32_t index) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetPll|ZRVG2LBASE setpll %d", index);
    constexpr uint16_t MULTIPLIERS[] = {42, 65, 57};
    if (index > 2) return 0;
    Shadow(0x3030).value = MULTIPLIERS[index];
    Shadow(0x302A).value = 14;
    Shadow(0x302C).value = 1;
    Shadow(0x302E).value = 3;
    Shadow(0x3082).value = 41;
    Shadow(REG_ADC_GAIN).value = 0xD208;
    Shadow(0x3064).value = 0x1802;
    return MULTIPLIERS[index] / 42.0;
}

// ---- Register shadow ----

// An entry counts as written once the sensor took it; the gains of the
// other camera kind are never sent.
void ZRVG2LBASE::WriteShadow(void* handle) {
    const size_t from = bayerpattern != 0 ? COMMON_ENTRIES : GLOBAL_GAIN_ENTRY;
    const size_t to = bayerpattern != 0 ? GLOBAL_GAIN_ENTRY : GLOBAL_GAIN_ENTRY + 1;
    const auto write = [&](ShadowEntry& e) {
        if (I2CTwoWrite(handle, e.reg, static_cast<uint16_t>(e.value)) == 0) e.written = e.value;
    };
    for (size_t i = 0; i < GLOBAL_GAIN_ENTRY + 1; ++i) {
        if (i < COMMON_ENTRIES || (i >= from && i < to)) {
            write(shadow[i]);
        } else {
            shadow[i].written = shadow[i].value;
        }
    }
    const bool taken = SendLongExposure(handle, longexcess / 1000) == 0;
    lastlongexcess = taken ? longexcess : NEVER_WRITTEN;
    lastlongexposure = taken ? longexposure : 1;  // not known: left first next time
    write(Shadow(usb2::REG16_INTEGRATION));
}

// The family base stops the reader before and restarts the camera's frame
// output after: the writes reach no frame in flight. What the camera did
// not take stays to be sent.
void ZRVG2LBASE::UpdateParameters(void* handle) {
    const bool start = islive == 0;
    if (camspeed != lastspeed && SendByte(handle, usb2::REQ_SENSOR_SPEED, static_cast<uint8_t>(camspeed)) == 0) {
        lastspeed = camspeed;
    }
    bool changed = start || longexcess != lastlongexcess;
    for (const ShadowEntry& e : shadow) changed = changed || e.value != e.written;
    if (changed) {
        if (lastlongexposure == 1 || streammode == 0) {
            SendLongExposure(handle, 0);
            // A call whose write failed sends nothing more: no pauses for a
            // sensor restart that does not go out.
            if (TransferScope::WritesStopped()) return;
            Sleep(LEAVE_LONG_EXPOSURE_MS);
            InitCmos(handle);
            I2CTwoWrite(handle, REG_GAIN_BITS, static_cast<uint16_t>(Shadow(REG_GAIN_BITS).value));
        }
        WriteShadow(handle);
    }
    if ((chipoutputbits != oldchipoutputbits || start) &&
        SendByte(handle, usb2::REQ_TRANSFER_BITS, chipoutputbits == 8 ? 0 : 1) == 0) {
        oldchipoutputbits = chipoutputbits;
    }
}

bool ZRVG2LBASE::SettingsUnsent() const {
    if (camspeed != lastspeed || chipoutputbits != oldchipoutputbits || longexcess != lastlongexcess) return true;
    for (const ShadowEntry& e : shadow) {
        if (e.value != e.written) return true;
    }
    return false;
}

void ZRVG2LBASE::SendStartSettings(void* handle, bool /*regain*/) { UpdateParameters(handle); }

// ---- Setters ----

double ZRVG2LBASE::PixelClockMHz() const {
    if (chipoutputbits == 8) return camspeed == 0 ? 12 : camspeed == 1 ? 24 : 48;
    return camspeed == 0 ? 12 : 24;
}

uint32_t ZRVG2LBASE::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    camtime = microseconds;
    const double rowTime = ShadowValue(usb2::REG16_LINE_LENGTH) / (PixelClockMHz() * pllratio);
    const double maxShort = usb2::MAX_SHORT_ROWS * rowTime;
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipExposeTime|RowTime=%f", rowTime);
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipExposeTime|MaxShortExpTime=%f", maxShort);
    const double t = std::isfinite(microseconds) && microseconds > 0 ? std::min(microseconds, 4294967295.0) : 0;
    const uint32_t whole = static_cast<uint32_t>(t);
    if (whole > maxShort) {
        ZLOG("ZORVEX|ZRVG2LBASE|SetChipExposeTime|ExpTime > MaxShortExpTime");
        Shadow(usb2::REG16_INTEGRATION).value = usb2::MAX_SHORT_ROWS;
        longexposure = 1;
        longexcess = static_cast<uint32_t>(whole - maxShort);
    } else {
        longexposure = 0;
        longexcess = 0;
        const uint16_t rows = rowTime > 0 ? static_cast<uint16_t>(static_cast<uint32_t>(whole / rowTime)) : 1;
        Shadow(usb2::REG16_INTEGRATION).value = std::max<uint16_t>(rows, 1);
    }
    SetChipGain(handle, camgain);
    return 0;
}

bool ZRVG2LBASE::GainLadder(double gain, uint32_t cap, uint32_t* base) {
    constexpr double RUNGS = 7;
    uint32_t adc = 0, bits = 0;
    if (gain > RUNGS) {
        const double steps = std::ceil(std::min(gain, 1000.0) - RUNGS);
        *base = static_cast<uint32_t>(std::min<double>(32 * std::pow(1.1, steps), cap));
        adc = 0xD308;
        bits = 3;
    } else if (gain >= 1 && gain == std::floor(gain)) {
        const uint32_t g = static_cast<uint32_t>(gain);
        adc = g % 2 == 1 ? 0xD208 : 0xD308;
        bits = (g - 1) / 2;
        *base = 32;
    } else {
        return false;
    }
    Shadow(REG_ADC_GAIN).value = adc;
    ShadowEntry& columns = Shadow(REG_GAIN_BITS);
    columns.value = (columns.value & ~0x30u) | bits << 4;
    return true;
}

uint32_t ZRVG2LBASE::SetChipGain(void* /*handle*/, double gain) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipGain|SetChipGain %f", gain);
    camgain = gain;
    uint32_t base = 0;
    const double v = GainLadder(gain, 255, &base) ? base : gain;
    Shadow(REG_GLOBAL_GAIN).value = static_cast<uint32_t>(std::isfinite(v) ? std::max(v, 0.0) : 0);
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipGain|reg305e = %d", Shadow(REG_GLOBAL_GAIN).value);
    return 0;
}

uint32_t ZRVG2LBASE::SetChipWBRed(void* handle, double value) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipWBRed|SetChipWBRed %f", value);
    return StoreAndRegain(handle, camred2green, value);
}

uint32_t ZRVG2LBASE::SetChipWBGreen(void* handle, double value) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipWBGreen|SetChipWBGreen %f", value);
    return StoreAndRegain(handle, camgreen, value);
}

uint32_t ZRVG2LBASE::SetChipWBBlue(void* handle, double value) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipWBBlue|SetChipWBBlue %f", value);
    return StoreAndRegain(handle, camblue2green, value);
}

// The register holds the offset raised by 50; the control reads the offset
// set, so that the first programming sends it again unchanged.
uint32_t ZRVG2LBASE::SetChipOffset(void* /*handle*/, double offset) {
    camoffset = offset;
    const double raised = offset + 50;
    Shadow(0x301E).value = static_cast<uint16_t>(std::isfinite(raised) ? std::max(raised, 0.0) : 0);
    return 0;
}

uint32_t ZRVG2LBASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipUSBTraffic|ZRVG2LBASE SetChipUSBTraffic %d", traffic);
    isusbtrafficupdate = 1;
    usbtraffic = traffic;
    Shadow(usb2::REG16_LINE_LENGTH).value = LineLength(traffic) & 0xFFFF;
    SetChipExposeTime(handle, camtime);
    return 0;
}

// Single frames are read at speed 0, 16-bit live frames at 1 at most.
uint32_t ZRVG2LBASE::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipSpeed|ZRVG2LBASE SetChipSpeed %d", speed);
    isspeedupdate = 1;
    setspeed = speed;
    if (streammode == 0) {
        camspeed = 0;
    } else if (cambits == 16) {
        camspeed = speed >= 1 ? 1 : 0;
    } else {
        camspeed = speed & 0xFF;
    }
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG2LBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipBitsMode|ZRVG2LBASE SetChipBitsMode %d", bits);
    guide16bit = 0;
    cambits = chipoutputbits = 8;
    outputbits = 8.0;
    if (bits == 8) {
        ZLOG("ZORVEX|ZRVG2LBASE|SetChipBitsMode|8bits mode");
    } else if (bits == 16 && (guideportonoff != 1 || streammode == 1)) {
        cambits = 16;
        chipoutputbits = 12;
        outputbits = 12.0;
        ZLOG("ZORVEX|ZRVG2LBASE|SetChipBitsMode|16bits mode");
    } else if (bits == 16) {
        guide16bit = 1;
        ZLOG("ZORVEX|ZRVG2LBASE|SetChipBitsMode|16bits mode, Guide On");
    }
    SetChipSpeed(handle, setspeed);
    return ReapplyRegion(handle);
}

uint32_t ZRVG2LBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipResolution| SetChipResolution x=%d y=%d xsize=%d ysize=%d camxbin=%d camybin=%d", x,
         y, xsize, ysize, camxbin, camybin);
    if (uint64_t(camxbin) * (uint64_t(x) + xsize) > usb2::SENSOR_W ||
        uint64_t(camybin) * (uint64_t(y) + ysize) > usb2::SENSOR_H) {
        ZLOG("ZORVEX|ZRVG2LBASE|SetChipResolution|(x %d + xsize %d) * camxbin %d > 1280 || (y %d + ysize %d) * camybin "
             "%d > 960",
             x, xsize, camxbin, y, ysize, camybin);
        return ZRVCAM_FAILED;
    }
    const uint32_t W = camxbin * xsize, H = camybin * ysize, X = x * camxbin, Y = y * camybin;
    const usb2::Readout* r = streammode == 1 ? &usb2::ChooseReadout(W, H) : &usb2::FULL_READOUT;
    pllratio = streammode == 1 ? r->ratio : SetPll(handle, 0);
    chipoutputx = std::min(X, r->maxx);
    chipoutputy = std::min(Y, r->maxy);
    roixstart = X - chipoutputx;
    roiystart = Y - chipoutputy;
    chipoutputsizex = r->width;
    chipoutputsizey = r->height;
    Shadow(0x3002).value = chipoutputy + 4;
    Shadow(0x3004).value = chipoutputx + 4;
    Shadow(0x3006).value = chipoutputy + r->yEnd;
    Shadow(0x3008).value = chipoutputx + r->xEnd;
    Shadow(0x300A).value = r->frameLength;
    Shadow(0x301A).value = 0x10DC;
    if (streammode == 1) {
        Shadow(0x302A).value = 14;
        Shadow(0x302C).value = 1;
        Shadow(0x302E).value = 3;
        Shadow(0x3030).value = r->pll;
        Shadow(0x3082).value = 41;
        Shadow(REG_ADC_GAIN).value = 0xD208;
        Shadow(0x3064).value = 0x1802;
    }
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipResolution|real resolution is %dx%d", r->width, r->height);
    camx = roixsize = W;
    camy = roiysize = H;
    return FinishResolution(handle, x, y, xsize, ysize);
}

// ---- Binning, focus, temperature ----

uint32_t ZRVG2LBASE::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetChipBinMode|ZRVG2LBASE SetChipBinMode %d %d", xbin, ybin);
    const uint32_t r = ZRVG2BASE::SetChipBinMode(handle, xbin, ybin);
    forcebinupdate = 0;
    return r;
}

uint32_t ZRVG2LBASE::SetFocusSetting(void* /*handle*/, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG2LBASE|SetFocusSetting|ZRVG2LBASE  SetFocusSetting");
    if (streammode == 1) return 0;
    ZLOG("ZORVEX|ZRVG2LBASE|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    roiystart = FocusWindowStart(2 * int64_t(y), 200, usb2::SENSOR_H);
    roixstart = 0;
    roixsize = usb2::SENSOR_W;
    roiysize = 200;
    camxbin = camybin = 1;
    camx = usb2::SENSOR_W;
    camy = usb2::SENSOR_H;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    forcebinupdate = 1;
    return 0;
}

// The byte after the frame ending's pattern, as the stream reader keeps it.
double ZRVG2LBASE::GetChipCoolTemp(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    const int8_t degrees = index == NO_RECORD ? 0 : static_cast<int8_t>(cydev[index].sensortemp.load());
    ZLOG("ZORVEX|ZRVG2LBASE|GetChipCoolTemp|GetChipCoolTemp %d", degrees);
    return degrees;
}

// No shadow entry, speed or depth counts as written: the next
// UpdateParameters writes them all.
void ZRVG2LBASE::ForgetSentSettings() {
    ZRVG2BASE::ForgetSentSettings();
    for (ShadowEntry& e : shadow) e.written = NEVER_WRITTEN;
    lastspeed = oldchipoutputbits = lastlongexcess = NEVER_WRITTEN;
}
