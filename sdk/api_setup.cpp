// Region, binning, bit depth, buffer size and stream mode.
#include "sdk/ExportGuard.h"
#include "core/Log.h"
#include "sdk/OfferedValues.h"
#include "sdk/ZRVBASE.h"
#include "zorvex.h"

extern "C" ZORVEX_API uint32_t SetZORVEXResolution(zorvex_handle* handle, uint32_t x, uint32_t y, uint32_t xsize,
                                                   uint32_t ysize) {
    ZLOG("ZORVEX|ZORVEX|SetZORVEXResolution|SetZORVEXResolution|x = %d y = %d xsize = %d ysize = %d", x, y, xsize,
         ysize);
    // An empty region would deliver empty frames as if they were pictures.
    const uint32_t result = standardGuard(handle, [&](uint32_t index) {
        if (xsize == 0 || ysize == 0) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXResolution|empty region refused");
            return ZORVEX_ERROR;
        }
        return changeGeometry(index, HeldSetter::Region, {x, y, xsize, ysize}, GeometryOf,
                              [&](ZRVBASE& camera) { return camera.SetChipResolution(handle, x, y, xsize, ysize); });
    });
    ZLOG("ZORVEX|ZORVEX|SetZORVEXResolution|END   ret = %d", result);
    return result;
}

extern "C" ZORVEX_API uint32_t GetZORVEXMemLength(zorvex_handle* handle) {
    const uint32_t length =
        standardGuard(handle, [&](uint32_t index) {
            return underSettingsLock(index, [&] { return cydev[index].qcam->GetChipMemoryLength(); });
        });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXMemLengt|length=%d", length);
    return length;
}

// The end is logged for every camera but a lost one, closed or not. A mode
// the camera does not offer never reaches it: cameras fall back to another
// mode while answering the one asked as taken.
extern "C" ZORVEX_API uint32_t SetZORVEXBinMode(zorvex_handle* handle, uint32_t xbin, uint32_t ybin) {
    bool lost = false;
    const uint32_t result =
        exportGuard<uint32_t>(handle, 0u, notChecked<uint32_t>(), notChecked<uint32_t>(), [&](uint32_t index) {
            const CYDEV& d = cydev[index];
            lost = d.status.load() == CAMERA_LOSE;
            if (lost || d.isopen.load() == 0) return ZORVEX_ERROR;
            if (!BinModeOffered(*d.qcam.load(), xbin, ybin)) {
                ZLOG("ZORVEX|ZORVEX|SetZORVEXBinMode|bin %u x %u not offered, refused", xbin, ybin);
                return ZORVEX_ERROR;
            }
            return changeGeometry(index, HeldSetter::Bin, {xbin, ybin}, BinOf,
                                  [&](ZRVBASE& camera) { return camera.SetChipBinMode(handle, xbin, ybin); });
        });
    if (!lost) ZLOG("ZORVEX|ZORVEX|SetZORVEXBinMode|END   ret = %d", result);
    return result;
}

// A depth the camera does not offer never reaches it, as for the bin mode.
extern "C" ZORVEX_API uint32_t SetZORVEXBitsMode(zorvex_handle* handle, uint32_t bits) {
    const uint32_t result = standardGuard(handle, [&](uint32_t index) {
        if (!DepthOffered(*cydev[index].qcam.load(), bits)) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXBitsMode|%u bits not offered, refused", bits);
            return ZORVEX_ERROR;
        }
        return changeDepth(index, handle, bits);
    });
    ZLOG("ZORVEX|ZORVEX|SetZORVEXBitsMode|END return value=%d,bits=%d", result, bits);
    return result;
}

namespace {

// The record's code of a stream mode: 1 single frames, 2 live.
uint8_t recordMode(uint8_t mode) { return mode == ZORVEX_STREAM_LIVE ? 2 : 1; }

// The mode the program or a start set since the camera was opened, which
// the record and the camera object both keep.
bool modeInForce(const CYDEV& d, const ZRVBASE& camera, uint8_t mode) {
    const uint8_t code = recordMode(mode);
    return d.streammode.load() == code && camera.streammode == (code == 2 ? 1 : 0) && camera.held.StreamModeHeld(code);
}

}  // namespace

// Leaving one mode ends what the other left running: live video before
// single frames, an exposure before live video. The mode in force is no
// change: nothing is stopped or cancelled.
extern "C" ZORVEX_API uint32_t SetZORVEXStreamMode(zorvex_handle* handle, uint8_t mode) {
    ZLOG("ZORVEX|ZORVEX|SetZORVEXStreamMode|START");
    ZLOG("ZORVEX|ZORVEX|SetZORVEXStreamMode|mode=%d", mode);
    return standardGuard(handle, [&](uint32_t index) {
        CYDEV& d = cydev[index];
        const bool valid = mode == ZORVEX_STREAM_SINGLE || mode == ZORVEX_STREAM_LIVE;
        if (valid && underSettingsLock(index, [&] { return modeInForce(d, *d.qcam.load(), mode); })) {
            ZLOG("ZORVEX|ZORVEX|SetZORVEXStreamMode|the mode in force: nothing to change");
            return 0u;
        }
        const bool switched = (d.streammode.load() == 2) != (mode == ZORVEX_STREAM_LIVE);
        if (mode == ZORVEX_STREAM_SINGLE) {
            StopZORVEXLive(handle);
            d.streammode = 1;
        } else if (mode == ZORVEX_STREAM_LIVE) {
            CancelZORVEXExposingAndReadout(handle);
            d.streammode = 2;
        } else {
            return ZORVEX_ERROR;
        }
        // Taken after the stop: a stop waits for the frame worker, whose
        // callback may read a setting.
        const uint32_t result = changeSetting(
            index,
            [&](ZRVBASE& camera) {
                const uint32_t set = camera.SetStreamMode(handle, mode);
                if (set == 0) camera.held.NoteStreamMode(recordMode(mode));
                return set;
            },
            switched);
        ZLOG("ZORVEX|ZORVEX|SetZORVEXStreamMode|END return value=%d", result);
        return result;
    });
}
