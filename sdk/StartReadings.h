// What the getters of the next frame (chip info, effective and overscan
// areas, depth, output bits) answer while a start (ExpZORVEXSingleFrame,
// BeginZORVEXLive), or a frame read sending what the setters stored,
// programs the camera under the settings lock: the readings in force when it
// took the lock. A reading so waits for neither a frame nor a start, and
// sees nothing of what the start changes until it is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/CYDEV.h"

class ZRVBASE;

struct FrameReadings {
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t imagew = 0, imageh = 0, bpp = 0;
    uint32_t area[4] = {}, overscan[4] = {};
    double bitsMode = 0, outputBits = 0;
};

// Holds the record's settings lock for a start or a read, inside its stream
// lock; its readings are published from the moment the lock is taken until
// it goes.
class StartHold {
public:
    StartHold(uint32_t index, ZRVBASE& camera, void* handle);
    ~StartHold();
    StartHold(const StartHold&) = delete;
    StartHold& operator=(const StartHold&) = delete;

private:
    // Marks the record from before the start asks for the settings lock
    // until after it let it go (StartHoldsSettings).
    struct Mark {
        explicit Mark(uint32_t index);
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        uint32_t index;
    };
    Mark mark_;
    std::lock_guard<TurnLock> settings_;
};

// The readings a start published on the record; false while none holds the
// settings lock.
bool PublishedReadings(uint32_t index, FrameReadings* out);

// Whether a start (or a read sending what the setters stored) holds the
// record's settings lock or waits for it, holding its stream lock.
bool StartHoldsSettings(uint32_t index);

// `fresh()` under the record's settings lock, or `published(readings)` while
// a start holds it; a setter holding it is waited for.
template <class Fresh, class Published>
auto ReadingOf(uint32_t index, Fresh&& fresh, Published&& published) -> decltype(fresh()) {
    std::unique_lock<TurnLock> settings(cydev[index].settingslock, std::defer_lock);
    while (!settings.try_lock()) {
        FrameReadings copy;
        if (PublishedReadings(index, &copy)) return published(copy);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return fresh();
}
