// Whether a call's own transfers reached the camera. Most camera classes
// answer nothing of their writes (and the recovery answers a failed request
// as a success), so a setter, start, frame read or init runs inside a
// TransferScope: one during which a transfer it made failed answers an
// error, holds nothing, and has the class send again what it noted as sent.
// A failure on another thread (a temperature reading, a guide pulse) is none
// of its own.
#pragma once

#include <cstdint>

#include "core/CYDEV.h"
#include "sdk/ZRVBASE.h"
#include "transport/TransferScope.h"

class TransferWatch {
public:
    explicit TransferWatch(CYDEV& record) : record_(record), camera_(*record.qcam.load()) {}

    bool failed() const { return scope_.failed(); }
    // A transfer of the call failed (not only a stream's memory refused).
    bool transfersFailed() const { return scope_.transfersFailed(); }

    // `result`, or ZORVEX_ERROR (logged) once a transfer of the call failed:
    // then the class forgets what it noted as sent and the record what the
    // camera holds, so that the same values sent again reach the camera.
    // Under the record's stream and settings locks, as the frame reads and
    // the getters use what the class notes.
    uint32_t Checked(uint32_t result, const char* who) const;

private:
    CYDEV& record_;
    ZRVBASE& camera_;
    TransferScope scope_;
};

// A start on a camera whose last init lost writes: refused (logged), since
// the set-up it programs is not in force.
bool InitNotTaken(const ZRVBASE& camera, const char* exportName);
