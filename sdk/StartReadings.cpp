#include "sdk/StartReadings.h"

#include <atomic>

#include "sdk/ZRVBASE.h"

namespace {

struct StartCopy {
    std::mutex lock;
    bool valid = false;
    FrameReadings readings;
};
StartCopy startCopies[MAXDEVICE];
std::atomic<uint32_t> startsHolding[MAXDEVICE];

}  // namespace

StartHold::Mark::Mark(uint32_t i) : index(i) { ++startsHolding[index]; }

StartHold::Mark::~Mark() { --startsHolding[index]; }

StartHold::StartHold(uint32_t index, ZRVBASE& camera, void* handle)
    : mark_(index), settings_(cydev[index].settingslock) {
    FrameReadings r;
    camera.GetChipInfo(&r.chipw, &r.chiph, &r.imagew, &r.imageh, &r.pixelw, &r.pixelh, &r.bpp);
    camera.GetEffectiveArea(&r.area[0], &r.area[1], &r.area[2], &r.area[3]);
    camera.GetOverScanArea(&r.overscan[0], &r.overscan[1], &r.overscan[2], &r.overscan[3]);
    r.bitsMode = camera.GetChipBitsMode(handle);
    r.outputBits = camera.GetOutputBits();
    const std::lock_guard<std::mutex> hold(startCopies[index].lock);
    startCopies[index].readings = r;
    startCopies[index].valid = true;
}

StartHold::~StartHold() {
    const std::lock_guard<std::mutex> hold(startCopies[mark_.index].lock);
    startCopies[mark_.index].valid = false;
}

bool PublishedReadings(uint32_t index, FrameReadings* out) {
    const std::lock_guard<std::mutex> hold(startCopies[index].lock);
    if (!startCopies[index].valid) return false;
    *out = startCopies[index].readings;
    return true;
}

bool StartHoldsSettings(uint32_t index) { return startsHolding[index].load() != 0; }
