#include "sdk/StartPause.h"

#include <algorithm>

#include "core/Log.h"
#include "sdk/CameraUse.h"
#include "sdk/ZRVBASE.h"

namespace {

// A loss, close or release is noticed within this long.
constexpr uint32_t PAUSE_STEP_MS = 50;

bool startEnds(uint32_t index) {
    const CYDEV& d = cydev[index];
    return d.status.load() == CAMERA_LOSE || d.isopen.load() == 0 || CameraRetiring(index);
}

}  // namespace

StartStreamHold::StartStreamHold(uint32_t index, const ZRVBASE& camera) {
    for (;;) {
        for (uint32_t left = camera.StartPauseLeftMs(); left != 0 && !startEnds(index);
             left = camera.StartPauseLeftMs()) {
            Sleep(std::min(left, PAUSE_STEP_MS));
        }
        hold_.emplace(cydev[index]);
        ended_ = startEnds(index);
        if (camera.StartPauseLeftMs() == 0 || ended_) return;
        hold_.reset();
    }
}

bool StartEnded(const StartStreamHold& hold, const char* exportName) {
    if (!hold.ended()) return false;
    ZLOG("ZORVEX|ZORVEX|%s|the camera was closed or lost while the start waited", exportName);
    return true;
}
