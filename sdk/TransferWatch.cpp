#include "sdk/TransferWatch.h"

#include <mutex>

#include "core/Log.h"
#include "sdk/SingleWait.h"
#include "zorvex.h"

uint32_t TransferWatch::Checked(uint32_t result, const char* who) const {
    if (!failed()) return result;
    ZLOG("ZORVEX|ZORVEX|%s|a transfer to the camera failed: error", who);
    const StreamHold stream(record_);
    const std::lock_guard<TurnLock> settings(record_.settingslock);
    camera_.ForgetSentSettings();
    camera_.held.ForgetAfterFailure();
    return ZORVEX_ERROR;
}

bool InitNotTaken(const ZRVBASE& camera, const char* exportName) {
    if (camera.initfailed.load() == 0) return false;
    ZLOG("ZORVEX|ZORVEX|%s|the camera's last init failed: InitZORVEX again", exportName);
    return true;
}
