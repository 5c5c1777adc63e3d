// Keeps a record's camera object alive while a thread works with it.
//
// An export (through the export guard) or a worker holds a CameraUse around
// every call into the record's camera object. Release first retires the
// record: new uses are refused, and it waits for the running ones to end
// before it deletes the camera object and its device. The use count is
// raised before the record is checked and the retire flag is raised before
// the count is read, so either the user sees the record retiring or the
// releaser sees the user.
#pragma once

#include <cstdint>

class CameraUse {
public:
    // Refused (false) when the record is retiring or no longer holds
    // `handle` with a camera object.
    CameraUse(uint32_t index, const void* handle);
    ~CameraUse();
    CameraUse(const CameraUse&) = delete;
    CameraUse& operator=(const CameraUse&) = delete;
    explicit operator bool() const { return granted_; }

private:
    uint32_t index_;
    bool granted_ = false;
};

// Held by release while it tears a record down: new uses are refused from
// construction to destruction.
class CameraRetire {
public:
    explicit CameraRetire(uint32_t index);
    ~CameraRetire();
    CameraRetire(const CameraRetire&) = delete;
    CameraRetire& operator=(const CameraRetire&) = delete;
    // Waits up to `timeoutMs` platform milliseconds for the running uses to
    // end. False when one outlasted the wait: the camera object and its
    // device must then be left alive.
    bool waitForUsers(uint32_t timeoutMs);

private:
    uint32_t index_;
};

// The process is ending: refuses every later use of the record for good and
// waits up to `realMs` of real time for the uses under way on other threads
// (the caller's own, an export or a callback it is inside, never end). False
// when one outlasted the wait.
bool RetireAtExit(uint32_t index, uint32_t realMs);

// Tests: the uses running on the record now.
uint32_t CameraUsers(uint32_t index);
// Whether the record is being released, or was retired at exit: a long
// wait inside a use (a failing single-frame read) ends early instead of
// holding release or the exit up.
bool CameraRetiring(uint32_t index);
