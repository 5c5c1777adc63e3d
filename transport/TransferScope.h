// Which call a transfer the camera did not take belongs to. Most camera
// classes answer nothing of their writes, and the recovery answers a failed
// request as a success, so a call opens a scope on its own thread and the
// transport reports every failed transfer made on that thread into the
// scopes open there: a failure on another thread (a temperature reading, a
// guide pulse, another setter) is none of this call's.
//
// Once a transfer of a scope failed, the scope's later writes are not sent:
// they answer the failure at once. The call answers an error whatever it
// sends after its first failed write, and a camera that has stopped
// answering is not asked again for every setting a class sends, each
// failure with its recovery pause. Reads still go out: a class waiting for
// the camera's state ends by its own limit.
#pragma once

#include <atomic>
#include <cstdint>

class TransferScope {
public:
    TransferScope();
    ~TransferScope();
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

    // A transfer made on this thread since the scope opened failed (also in
    // a scope opened inside it), or a stream set-up was refused its memory.
    bool failed() const { return failures_ != 0 || refusals_ != 0; }
    bool transfersFailed() const { return failures_ != 0; }

    // The transport's report of a transfer the camera did not take; `write`
    // for a request or packet going to the camera.
    static void NoteFailure(bool write);
    // The stream set-up's report of buffers the host could not give: the
    // call answers an error, but its writes still go.
    static void NoteRefusedMemory();
    // Whether a write on this thread is not to be sent: a scope open here
    // has a failed transfer.
    static bool WritesStopped();

private:
    TransferScope* outer_;
    uint32_t failures_ = 0;
    uint32_t refusals_ = 0;
};

// Marks a thread the library runs for a camera's exposure (a thread that
// switches the sensor during a long exposure): a write it fails to send
// stores the number of its exposure in `failed`, which the read of that
// exposure looks at. The thread may outlive its exposure's read.
class ExposureThreadWrites {
public:
    ExposureThreadWrites(std::atomic<uint32_t>& failed, uint32_t exposure);
    ~ExposureThreadWrites();
    ExposureThreadWrites(const ExposureThreadWrites&) = delete;
    ExposureThreadWrites& operator=(const ExposureThreadWrites&) = delete;
};
