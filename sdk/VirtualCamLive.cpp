// Live frames on their way to the virtual camera: turned upside down into a
// buffer of the record's own (the caller's frame stays as delivered), grey
// frames widened to three equal channels, then played.
#include <new>
#include <vector>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/VirtualCam.h"
#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace {

// Only the record's live path plays its frames, one at a time.
std::vector<uint8_t> played[MAXDEVICE];

// Widens n grey samples at the start of `data` to blue-green-red triples,
// from the last sample back, so no sample is overwritten before it is read.
void greyToColour(uint8_t* data, size_t n) {
    for (size_t i = n; i-- > 0;) data[3 * i] = data[3 * i + 1] = data[3 * i + 2] = data[i];
}

}  // namespace

void VirtualCamPlayLiveFrame(uint32_t index, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t bpp,
                             uint32_t channels) {
    if (index >= MAXDEVICE || frame == nullptr) return;
    CYDEV& record = cydev[index];
    const ZRVBASE* camera = record.qcam.get();
    if (record.vcamready.load() != 1 || camera == nullptr || camera->vcamonoff != 1) return;
    if (bpp != 8 || (channels != 1 && channels != 3)) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXLiveFrame|can ont broadcast. as bpp!=8 or channels != 1,3");
        return;
    }
    if (channels == 1) ZLOG("ZORVEX|ZORVEX|GetZORVEXLiveFrame|bpp * channels != 24");
    std::vector<uint8_t>& buffer = played[index];
    try {
        buffer.resize(size_t(width) * height * 3);
    } catch (const std::bad_alloc&) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXLiveFrame|PLAY BUFF FAILED!");
        return;
    }
    ZRVBASE::ZORVEXFlip(frame, width, height, bpp, channels, buffer.data(), 0);
    if (channels == 1) greyToColour(buffer.data(), size_t(width) * height);
    auto* handle = static_cast<zorvex_handle*>(record.handle.get());
    if (VirualCamPlayBuffer(handle, buffer.data(), width, height) == ZORVEX_ERROR) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXLiveFrame|PLAY BUFF FAILED!");
    }
}
