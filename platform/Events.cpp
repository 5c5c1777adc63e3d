// Events and waits. One lock guards the state of every event, which makes a
// wait on several events (and WaitAll) atomic; each waiter sleeps on its own
// condition variable and SetEvent wakes only the waiters of that event.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Handles.h"
#include "platform/Waits.h"

namespace platform {
namespace {

using steady = std::chrono::steady_clock;

struct Waiter {
    std::condition_variable cv;
};

class Event : public KernelObject {
public:
    Event(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    bool closableByCloseHandle() const override { return true; }

    const bool manualReset;
    // Guarded by waitLock().
    bool signalled;
    std::vector<Waiter*> waiters;
};

using EventList = std::vector<std::shared_ptr<Event>>;

// Never destroyed, like the handle table.
std::mutex& waitLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// With waitAll false: the lowest signalled index, whose signal is consumed
// when the event is auto-reset. With waitAll true: 0 when every event is
// signalled, consuming every auto-reset one. -1 while unsatisfied.
int trySatisfy(const EventList& events, bool waitAll) {
    if (waitAll) {
        for (const auto& e : events) {
            if (!e->signalled) return -1;
        }
        for (const auto& e : events) {
            if (!e->manualReset) e->signalled = false;
        }
        return 0;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->signalled) {
            if (!events[i]->manualReset) events[i]->signalled = false;
            return static_cast<int>(i);
        }
    }
    return -1;
}

DWORD wait(const EventList& events, bool waitAll, DWORD milliseconds) {
    steady::time_point deadline = clock::deadlineAfterMs(milliseconds);
    std::unique_lock<std::mutex> lock(waitLock());
    int index = trySatisfy(events, waitAll);
    if (index >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(index);
    if (milliseconds == 0) return WAIT_TIMEOUT;

    Waiter self;
    for (const auto& e : events) e->waiters.push_back(&self);
    bool timedOut = false;
    while ((index = trySatisfy(events, waitAll)) < 0 && !timedOut) {
        if (deadline == steady::time_point::max()) {
            self.cv.wait(lock);
        } else {
            timedOut = self.cv.wait_until(lock, deadline) == std::cv_status::timeout;
        }
    }
    for (const auto& e : events) {
        e->waiters.erase(std::find(e->waiters.begin(), e->waiters.end(), &self));
    }
    return index >= 0 ? WAIT_OBJECT_0 + static_cast<DWORD>(index) : WAIT_TIMEOUT;
}

std::shared_ptr<Event> findEvent(HANDLE handle) {
    std::shared_ptr<Event> event = handles::findAs<Event>(handle);
    if (!event) SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

}  // namespace

size_t waits::waitersOn(HANDLE handle) {
    std::shared_ptr<Event> event = handles::findAs<Event>(handle);
    if (!event) return 0;
    std::lock_guard<std::mutex> lock(waitLock());
    return event->waiters.size();
}

}  // namespace platform

using platform::Event;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
    // Named events would be shared between callers; nothing here uses them.
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE handle = platform::handles::create<Event>(nullptr, manualReset != FALSE, initialState != FALSE);
    if (handle != nullptr) SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE handle) {
    std::shared_ptr<Event> event = platform::findEvent(handle);
    if (!event) return FALSE;
    std::lock_guard<std::mutex> lock(platform::waitLock());
    event->signalled = true;
    // Every waiter re-checks under the lock, so an auto-reset signal still
    // releases exactly one of them.
    for (platform::Waiter* w : event->waiters) w->cv.notify_one();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    std::shared_ptr<Event> event = platform::findEvent(handle);
    if (!event) return FALSE;
    std::lock_guard<std::mutex> lock(platform::waitLock());
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    std::shared_ptr<Event> event = platform::findEvent(object);
    if (!event) return WAIT_FAILED;
    return platform::wait({event}, false, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (objects == nullptr || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    platform::EventList events;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<Event> event = platform::findEvent(objects[i]);
        if (!event) return WAIT_FAILED;
        // As on Windows, waiting for all of a list that names one object twice is refused.
        if (waitAll && std::find(events.begin(), events.end(), event) != events.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        events.push_back(std::move(event));
    }
    return platform::wait(events, waitAll != FALSE, milliseconds);
}
