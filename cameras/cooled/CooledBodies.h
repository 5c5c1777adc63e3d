// Bodies several cooled classes share whole: the set-up's start code, the
// offset pair, the speed that only live mode sends, the reader restart on a
// new output geometry and the FPGA version of banks 0 and 1.
#pragma once

#include <cstdint>

class ZRVBASE;
class ZRVG3BASE;
class ZRVG3COOLBASE;

namespace cooled {

// The set-up's start code and output depth. Live: 8 bits, block A0 00, 200 ms
// to settle, then `liveDrops` frames skipped. Single frames: 16 bits, block
// A0 01 sent twice with 200 ms after each, none skipped.
void SendStartCode(ZRVG3BASE& camera, void* handle, const char* name, bool live, uint8_t liveDrops = 1);
// camgain and block A4 (a, d, a, d, a, d): the analog value up to
// `analogMost`, above it the digital factor over its unity 8.
uint32_t SendPairedGain(ZRVBASE& camera, void* handle, double gain, uint16_t analogMost);
// Any depth but 16 is 8: stored, logged as "16bits mode" or "8bits mode",
// then block A7.
uint32_t SendLoggedDepth(ZRVBASE& camera, void* handle, uint32_t bits, const char* name);
// A single exposure of a camera whose frame waits in its DDR: the stream
// flags cleared, block A6 00, the exposure marked started, the beep.
uint32_t StartDDRExposure(ZRVG3COOLBASE& camera, void* handle);
// camoffset, then block A8 (o, o, 0, 0, 0, 0).
uint32_t SendOffsetPair(ZRVBASE& camera, void* handle, double offset);
// camoffset, then block A8 (o, 0, 0, 0, 0, 0); no live frame is dropped for it.
uint32_t SendStoredOffset(ZRVBASE& camera, void* handle, double offset);
// Block A9 (1 for exactly 1.0, else 0); camddr is not changed.
uint32_t SendDDRSwitch(ZRVBASE& camera, void* handle, double on);
// The speed of live video: camspeed, and block A1 in live mode; kept in
// single-frame mode, where nothing is sent.
uint32_t SendLiveSpeed(ZRVBASE& camera, void* handle, uint32_t speed);
// Live mode: restarts the reader when the output width, height or depth
// differ from those it last ran with (the three are then recorded). With
// `twelveBitLive` a depth other than 8 becomes an output depth of 12.
void RestartOnNewGeometry(ZRVBASE& camera, void* handle, int32_t* lastx, int32_t* lasty, int32_t* lastbits,
                          bool twelveBitLive = false);
// The window of a camera that always sends its whole output: refused past
// ccdimagew x ccdimageh, the same window, depth and bins again changes nothing,
// else nothing is sent, the region is cut on the host and a binned region
// past the output becomes the whole output in that direction. With a
// partial readout the camera sends the region's rows only (block A2): the
// output is that high, and a window whose unbinned size exceeds the image
// is refused so that those rows always fit the frame buffers.
uint32_t SetWholeOutputWindow(ZRVBASE& camera, void* handle, const char* name, uint32_t outWidth, uint32_t outHeight,
                              uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, bool partial = false);
// The window in binned pixels lies on the image once unbinned (64-bit sums).
bool WindowOnImage(const ZRVBASE& camera, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
// A rectangle of unbinned pixels of the single-frame image.
struct Window {
    uint32_t x, y, xsize, ysize;
};
// A camera whose live image is smaller than its single frames takes a
// region in pixels of the single-frame image in either mode and shows live
// the region's part on the live image (`live`): the binned pixels of the
// window that lie wholly there, unbinned. Sizes 0 when none does.
Window PartOnLiveImage(const ZRVBASE& camera, const Window& live, uint32_t x, uint32_t y, uint32_t xsize,
                       uint32_t ysize);
// A region (binned pixels of the image of the last init) in binned pixels of
// the single-frame image.
Window OnSingleImage(const ZRVG3COOLBASE& camera, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
// The image an init leaves: `live` (unbinned, on the single-frame image)
// after an init in live mode, else the w x h single-frame image; the chip's
// size in millimetres follows.
void TakeInitImage(ZRVG3COOLBASE& camera, const Window& live, uint32_t w, uint32_t h);
// The light-sensitive area, in binned pixels of the single-frame image, as
// the effective area: after an init in live mode its part on the live image,
// counted from that image's corner as regions are.
void TakeEffectiveArea(ZRVG3COOLBASE& camera, const Window& area);
// What an init leaves: the whole image at the bins in force (1 on a new
// camera) in the stream mode just set up (recorded), at the depth the
// program set or else the mode's own, so that an exposure with no window
// call delivers it.
void FinishInit(ZRVG3COOLBASE& camera, void* handle);
// The stream mode the init just set up, for a class that sets its own window.
void RecordInitMode(ZRVG3COOLBASE& camera);
// A depth the program set holds through every init and mode change.
void TakeProgramDepth(ZRVBASE& camera, void* handle);
// These cameras take the stream mode at the init only: a mode change, an
// exposure (mode 0) or a live start (mode 1) of a camera set up for the
// other mode, or not set up, first switches as a new init would, logged,
// keeping the exposure, the image of the last InitZORVEX and the region.
void ReinitForStreamMode(ZRVG3COOLBASE& camera, void* handle, uint8_t mode, const char* name);
// SetStreamMode of these cameras: the mode, and once the camera has been set
// up, the switch to it at once, so that every reading describes the frames
// of the new mode.
uint32_t TakeStreamMode(ZRVG3COOLBASE& camera, void* handle, uint8_t mode, const char* name);
// GPS header on or off: FPGA 142, 39 (always 1), 56 and 35, then gpson.
uint32_t SendGPSOn(ZRVG3BASE& camera, void* handle, uint8_t on, const char* name);
// FPGA 200..203 through bank 0 or 1; another bank answers zeros and -1.
uint32_t ReadFPGAVersionBanks(ZRVG3BASE& camera, void* handle, uint8_t bank, uint8_t* out);

}  // namespace cooled
