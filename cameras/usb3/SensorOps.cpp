#include "cameras/usb3/SensorOps.h"

#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/Log.h"

namespace sensorops {

void LogOutputGeometry(const ZRVG3BASE& c, const char* name) {
    ZLOG("ZORVEX|%s|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d", name,
         c.chipoutputx, c.chipoutputy, c.chipoutputsizex, c.chipoutputsizey);
    ZLOG("ZORVEX|%s|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", name, c.roixstart,
         c.roiystart, c.roixsize, c.roiysize);
}

void ClampRegionToOutput(ZRVG3BASE& c, const char* name) {
    if (uint64_t(c.roixstart) + c.roixsize > c.chipoutputsizex) {
        ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", name, c.roixstart,
             c.roixsize, c.chipoutputsizex);
        c.roixstart = 0;
        c.roixsize = c.chipoutputsizex;
    }
    if (uint64_t(c.roiystart) + c.roiysize > c.chipoutputsizey) {
        ZLOG("ZORVEX|%s|SetChipResolution|roiystart %d + roiysize %d > chipoutputsizey %d", name, c.roiystart,
             c.roiysize, c.chipoutputsizey);
        c.roiystart = 0;
        c.roiysize = c.chipoutputsizey;
    }
}

void ApplySensorData(ZRVG3BASE& c, const SensorData& data) {
    c.camx = c.ccdimagew = data.width;
    c.camy = c.ccdimageh = data.height;
    c.ccdpixelw = c.ccdpixelh = data.pixelUm;
    c.ccdchipw = data.chipWidthMm;
    c.ccdchiph = data.chipHeightMm;
    c.cambits = data.bits;
    c.bayerpattern = data.bayer;
    c.usbtraffic = data.traffic;
    c.camspeed = data.speed;
    c.camgain = data.gain;
    c.camchannels = 1;
    c.camtime = 20000.0;
    c.camoffset = 0.0;
    c.camred2green = c.camgreen = c.camblue2green = 64.0;
    c.streammode = 0;
    c.flagquit = 1;
    c.bulkinep = 0x81;
    c.intinlen = 64;
    c.skipframes = 1;
}

uint32_t WriteSensorReg(ZRVG3BASE& camera, void* handle, uint16_t wValue, uint16_t reg, uint8_t value) {
    return camera.vendTXD_Ex(handle, REQ_SENSOR_WRITE, wValue, reg, &value, 1);
}

void WriteSensorRegs(ZRVG3BASE& camera, void* handle, uint16_t wValue, uint16_t firstReg, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        WriteSensorReg(camera, handle, wValue, static_cast<uint16_t>(firstReg + i),
                       static_cast<uint8_t>(value >> (8 * i)));
    }
}

bool RegionOnSensor(const ZRVG3BASE& c, const char* name, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if ((uint64_t(x) + xsize) * c.camxbin <= c.ccdimagew && (uint64_t(y) + ysize) * c.camybin <= c.ccdimageh) {
        return true;
    }
    ZLOG("ZORVEX|%s|SetChipResolution|(x %d + xsize %d) * camxbin %d > %d || (y %d + ysize %d) * camybin %d > %d",
         name, x, xsize, c.camxbin, c.ccdimagew, y, ysize, c.camybin, c.ccdimageh);
    return false;
}

void AcceptRegion(ZRVG3BASE& c, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, uint32_t roundedX,
                  uint32_t roundedY) {
    c.roixsize = xsize * c.camxbin;
    c.roiysize = ysize * c.camybin;
    c.camx = roundedX / c.camxbin;
    c.camy = roundedY / c.camybin;
    c.lastx = x;
    c.lasty = y;
    c.lastxsize = xsize;
    c.lastysize = ysize;
    c.lastcambits = c.cambits;
    c.lastcamxbin = c.camxbin;
    c.lastcamybin = c.camybin;
    c.overScanStartX = c.overScanStartY = c.overScanSizeX = c.overScanSizeY = 0;
    c.onlyStartX = x;
    c.onlyStartY = y;
    c.onlySizeX = xsize;
    c.onlySizeY = ysize;
    c.totalp = 1;
    c.readp = 1;
    c.isresolutionupdate = 1;
}

void ProgramWindow(ZRVG3BASE& c, void* handle, const char* name, const SensorWindow& f, uint32_t x, uint32_t y,
                   uint32_t& hmaxRef, uint32_t& vmaxRef) {
    uint32_t windowX = 0, windowY = 0, windowW = f.singleWindowColumns, windowH = f.singleWindowRows;
    if (c.streammode == 1) {
        const sensortiming::Span sx = sensortiming::LiveSpan(x * c.camxbin, c.roixsize, f.step);
        const sensortiming::Span sy = sensortiming::LiveSpan(y * c.camybin, c.roiysize, f.step);
        windowX = sx.start;
        windowY = sy.start;
        windowW = f.liveOddWidth ? sx.size | 1 : sx.size + f.liveWindowColumns;
        windowH = sy.size + f.liveWindowRows;
        c.chipoutputsizex = sx.size + f.liveColumns;
        c.chipoutputsizey = sy.size + f.liveRows;
        c.roixstart = sx.offset + f.leadColumns;
        c.roiystart = sy.offset + f.leadRows;
    } else {
        c.chipoutputsizex = f.singleColumns;
        c.chipoutputsizey = f.singleRows;
        c.roixstart = x * c.camxbin + f.leadColumns;
        c.roiystart = y * c.camybin + f.leadRows;
    }
    c.chipoutputx = c.chipoutputy = 0;
    hmaxRef = sensortiming::LineBase(f.lineBases, c.is_superspeed == 1, c.cambits);
    vmaxRef = c.chipoutputsizey + f.vmaxOverRows;
    ZLOG("ZORVEX|%s|SetChipResolution|vmax_ref=%x hmax_ref=%x", name, vmaxRef, hmaxRef);

    for (const SensorWindow::Write& w : f.before) WriteSensorReg(c, handle, 0, w.reg, w.value);
    WriteSensorRegs(c, handle, 0, f.regY, windowY, 2);
    WriteSensorRegs(c, handle, 0, f.regHeight, windowH, 2);
    WriteSensorRegs(c, handle, 0, f.regX, windowX, 2);
    WriteSensorRegs(c, handle, 0, f.regWidth, windowW, 2);

    LogOutputGeometry(c, name);
    ClampRegionToOutput(c, name);
    c.KeepExposureTimed(handle, {hmaxRef, vmaxRef, c.cambits});
}

bool SelectDepth(ZRVG3BASE& c, const char* name, uint32_t bits, uint32_t wideSampleBits, const char* wideLog) {
    c.isbitsupdate = 1;
    const bool wide = bits == 16;
    c.cambits = wide ? 16 : 8;
    c.chipoutputbits = wide ? wideSampleBits : 8;
    c.outputbits = c.chipoutputbits;
    if (bits == 8) ZLOG("ZORVEX|%s|SetChipBitsMode|8bits mode", name);
    if (wide) ZLOG("ZORVEX|%s|SetChipBitsMode|%s", name, wideLog);
    return wide;
}

void SendDepthFlag(ZRVG3BASE& c, void* handle, const char* name, bool wide) {
    uint8_t flag = wide ? 1 : 0;
    if (c.vendTXD_Ex(handle, REQ_DEPTH, 0, 0, &flag, 1) != 0) {
        ZLOG("ZORVEX|%s|SetChipBitsMode|SetChipBitsMode", name);
    }
}

uint32_t FocusSetting(ZRVG3BASE& c, const char* name, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|%s|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", name, x, y);
    c.camxbin = c.camybin = 1;
    c.overScanStartX = c.overScanStartY = c.overScanSizeX = c.overScanSizeY = 0;
    c.camx = usb3shared::FOCUS_WIDTH;
    c.camy = usb3shared::FOCUS_HEIGHT;
    return 0;
}

uint32_t StoreOffset(ZRVG3BASE& c, void* handle, const char* name, double offset) {
    c.camoffset = offset;
    c.isoffsetupdate = 1;
    ZLOG("ZORVEX|%s|SetChipOffset|camoffset %f", name, offset);
    return c.SetChipExposeTime(handle, c.camtime);
}

uint32_t StoreGain(ZRVG3BASE& c, void* handle, const char* name, double gain) {
    c.camgain = gain;
    c.isgainupdate = 1;
    ZLOG("ZORVEX|%s|SetChipGain|camgain %f", name, gain);
    return c.SetChipExposeTime(handle, c.camtime);
}

}  // namespace sensorops
