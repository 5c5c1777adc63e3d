// The guard every camera export runs before it touches a record: look the
// handle up, then check the status and the open flag, each step with the
// export's own answer. The table is never indexed for a handle no record
// holds, and a record without a camera object is treated as missing. The
// body runs under a CameraUse, so release waits for it before the camera
// object goes; a record being released answers as missing.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "core/CYDEV.h"
#include "sdk/CameraUse.h"
#include "sdk/SingleWait.h"
#include "sdk/StartReadings.h"
#include "sdk/TransferWatch.h"
#include "sdk/ZRVBASE.h"

// Answer of one guard step: a value, or "this export does not check it".
template <class R>
struct GuardStep {
    bool checked;
    R value;
};

template <class R>
constexpr GuardStep<R> answer(R value) {
    return {true, value};
}

template <class R>
constexpr GuardStep<R> notChecked() {
    return {false, R{}};
}

// Runs `body(index)` for the record that holds `handle`, or answers the
// export's result for a missing, lost or closed camera.
template <class R, class Body>
R exportGuard(const void* handle, R noRecord, GuardStep<R> lost, GuardStep<R> notOpen, Body&& body) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE) return noRecord;
    const CameraUse use(index, handle);
    if (!use) return noRecord;
    const CYDEV& record = cydev[index];
    if (lost.checked && record.status.load() == CAMERA_LOSE) return lost.value;
    if (notOpen.checked && record.isopen.load() == 0) return notOpen.value;
    return std::forward<Body>(body)(index);
}

// The usual camera export: 0 without a record, ZORVEX_ERROR when the camera
// is lost or not open.
template <class Body>
uint32_t standardGuard(const void* handle, Body&& body) {
    return exportGuard<uint32_t>(handle, 0u, answer(ZORVEX_ERROR), answer(ZORVEX_ERROR), std::forward<Body>(body));
}

// Runs `body` under the record's stream lock and then its settings lock.
// The setters of what a frame read reports and cuts (region, binning, depth,
// read mode, colour) take them, so they wait for the read attempt in
// progress, every frame is reported and cut with one geometry, and no
// getter sees half of the change.
// A single read waiting inside the camera for its frame gives the lock up
// for them (StreamHold).
template <class Body>
auto underStreamLock(uint32_t index, Body&& body) -> decltype(body()) {
    const StreamHold stream(cydev[index]);
    const std::lock_guard<TurnLock> settings(cydev[index].settingslock);
    return body();
}

// A setter of the frames under underStreamLock: `set(camera)` answered with
// success is a change of the program's (ZRVBASE::settingchanges) unless
// `counts` says otherwise, so that frames begun before it are told apart and
// a single exposure under way is void. A set during which a transfer failed
// answers an error whatever the class said, and is a change all the same
// (the camera may hold part of it); a set that answered an error leaves
// nothing held, so the same value sent again reaches the camera.
template <class Set>
uint32_t changeSetting(uint32_t index, Set&& set, bool counts = true) {
    return underStreamLock(index, [&] {
        ZRVBASE& camera = *cydev[index].qcam.load();
        const TransferWatch watch(cydev[index]);
        const uint32_t result = watch.Checked(set(camera), "changeSetting");
        if (result != 0 && !watch.failed()) camera.held.ForgetAfterFailure();
        if ((result == 0 || watch.failed()) && counts) ++camera.settingchanges;
        return result;
    });
}

// Runs `body` under the record's settings lock alone: the getters of what
// the setters above change.
template <class Body>
auto underSettingsLock(uint32_t index, Body&& body) -> decltype(body()) {
    const std::lock_guard<TurnLock> settings(cydev[index].settingslock);
    return body();
}

// A setter of the frames that first asks, under the settings lock alone (a
// read waiting for its frame never holds it up), whether the camera already
// holds what it is given (`held(camera)`): then it answers 0 at once and is
// no change. Otherwise changeSetting runs `set`.
// While a start holds the settings lock (and the stream lock), the setter
// first takes its turn for the stream lock: it then comes right after that
// start, before the read a capture loop begins next, which would otherwise
// take the stream lock first and, with its frame in, keep the setter for
// the frame's transfer.
template <class Held, class Set>
uint32_t changeSettingUnlessHeld(uint32_t index, Held&& held, Set&& set, bool counts = true) {
    std::optional<StreamHold> stream;
    std::unique_lock<TurnLock> settings(cydev[index].settingslock, std::try_to_lock);
    if (!settings.owns_lock()) {
        if (StartHoldsSettings(index)) stream.emplace(cydev[index]);
        settings.lock();
    }
    if (held(*cydev[index].qcam.load())) return 0;
    // The locks are taken stream lock first.
    if (!stream) settings.unlock();
    return changeSetting(index, std::forward<Set>(set), counts);
}

// A setter of the frames' geometry: its arguments are held while they were
// the last it took and `state` (GeometryOf, BinOf, DepthOf) still reads what
// it read after them.
template <class Set>
uint32_t changeGeometry(uint32_t index, HeldSetter setter, const SetterArgs& args,
                        FrameState (*state)(const ZRVBASE&), Set&& set) {
    return changeSettingUnlessHeld(
        index, [&](ZRVBASE& camera) { return camera.held.Held(setter, args, state(camera)); },
        [&](ZRVBASE& camera) {
            const uint32_t result = set(camera);
            if (result == 0) camera.held.Note(setter, args, state(camera));
            return result;
        });
}

// The program's depth (SetZORVEXBitsMode, CONTROL_BITSMODE), which holds
// through the changes of stream mode: recorded also where the camera holds
// it already.
inline uint32_t changeDepth(uint32_t index, void* handle, uint32_t bits) {
    return changeSettingUnlessHeld(
        index,
        [&](ZRVBASE& camera) {
            if (!camera.held.Held(HeldSetter::Depth, {bits}, DepthOf(camera))) return false;
            camera.programbits = bits;
            return true;
        },
        [&](ZRVBASE& camera) {
            const uint32_t result = camera.SetChipBitsMode(handle, bits);
            if (result != 0) return result;
            camera.programbits = bits;
            camera.held.Note(HeldSetter::Depth, {bits}, DepthOf(camera));
            return result;
        });
}

// The caller's value, or zero for a null pointer (for the exports' logs).
template <class T>
T valueAt(const T* pointer) {
    return pointer != nullptr ? *pointer : T{};
}
