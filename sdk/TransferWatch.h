// Whether a call's transfers reached the camera. Most camera classes answer
// nothing of their writes (and the recovery answers a failed request as a
// success), so the call reads the camera's count of failed transfers before
// and after it: a setter, start, frame read or init during which one failed
// answers an error, holds nothing, and has the class send again what it
// noted as sent.
#pragma once

#include <cstdint>

#include "core/CYDEV.h"
#include "sdk/ZRVBASE.h"

class TransferWatch {
public:
    explicit TransferWatch(CYDEV& record)
        : record_(record), camera_(*record.qcam.load()), before_(camera_.failedtransfers.load()) {}

    bool failed() const { return camera_.failedtransfers.load() != before_; }

    // `result`, or ZORVEX_ERROR (logged) once a transfer failed since the
    // watch began.
    uint32_t Answer(uint32_t result, const char* who) const;
    // Answer, and after a failure the class forgets what it noted as sent
    // and the record what the camera holds (under the settings lock), so
    // that the same values sent again reach the camera. Under the stream
    // lock, as the frame reads change what the class notes.
    uint32_t Checked(uint32_t result, const char* who) const;

private:
    CYDEV& record_;
    ZRVBASE& camera_;
    uint32_t before_;
};

// A start on a camera whose last init lost writes: refused (logged), since
// the set-up it programs is not in force.
bool InitNotTaken(const ZRVBASE& camera, const char* exportName);
