#include "cameras/cooled/CooledShape.h"

#include "cameras/usb3/ZRVG3BASE.h"
#include "core/Log.h"

namespace cooled {

void Construct(ZRVBASE& c, const CooledShape& s) {
    if (s.log != nullptr) ZLOG("ZORVEX|cooled|Construct|%s", s.log);
    if (auto* g3 = dynamic_cast<ZRVG3BASE*>(&c)) g3->skipframes = 1;
    c.bulkinep = s.bulkIn;
    if (s.intinlen != 0) c.intinlen = s.intinlen;
    c.camtime = s.camtime;
    c.camgain = s.gain;
    c.camoffset = s.offset;
    if (s.whiteBalance >= 0) c.camred2green = c.camgreen = c.camblue2green = s.whiteBalance;
    c.cambits = s.bits;
    c.camchannels = 1;
    c.usbtraffic = s.usbtraffic;
    c.camspeed = 0;
    c.ccdimagew = s.width;
    c.ccdimageh = s.height;
    if (s.setCamSize) {
        c.camx = s.width;
        c.camy = s.height;
    }
    c.ccdpixelw = c.ccdpixelh = s.pixel;
    c.ccdchipw = s.chipw;
    c.ccdchiph = s.chiph;
    c.streammode = s.streammode;
    if (s.bayer >= 0) c.bayerpattern = static_cast<uint32_t>(s.bayer);
    if (s.setAreas) {
        c.onlyStartX = s.effective[0];
        c.onlyStartY = s.effective[1];
        c.onlySizeX = s.effective[2];
        c.onlySizeY = s.effective[3];
        c.overScanStartX = s.overscan[0];
        c.overScanStartY = s.overscan[1];
        c.overScanSizeX = s.overscan[2];
        c.overScanSizeY = s.overscan[3];
    }
    c.camddr = s.camddr;
    if (s.outputWidth != 0) c.chipoutputsizex = s.outputWidth;
    c.flagquit = 1;
    c.isautotemp = 0;
}

}  // namespace cooled
