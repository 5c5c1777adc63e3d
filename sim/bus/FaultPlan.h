// Faults a test arms on a simulated device; each is consumed by the request
// it hits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace sim {

struct Fault {
    enum class Kind {
        Stall,  // endpoint stall: USBD stall status / ERROR_GEN_FAILURE
        Fail,   // generic failure with `status`
        Hold,   // never completes by itself (only cancel, abort, close, unplug or a time-out end it)
        Short,  // moves at most `bytes` bytes
    };
    Kind kind;
    uint32_t status = 0;
    uint32_t bytes = 0;
};

class FaultPlan {
public:
    static constexpr int kAny = -1;

    // Each fault hits `times` matching requests (fewer than 1: none); the
    // oldest armed fault that matches a request is the one it meets.

    // Control requests, optionally only for one request code.
    void stallControl(int request = kAny, int times = 1);
    void failControl(int request = kAny, int times = 1);
    void holdControl(int request = kAny, int times = 1);
    // Bulk and interrupt transfers on one endpoint address (kAny: any); a
    // failure may let `after` matching transfers pass first.
    void failBulk(int endpoint = kAny, int times = 1, uint32_t status = 0xC0000004u, int after = 0);
    void holdBulk(int endpoint = kAny, int times = 1);
    void shortBulk(int endpoint, uint32_t bytes, int times = 1);
    // Sends the device does not take, on one channel (kAny: any), as a PCIe
    // card's driver ends them: with an error status and no words moved.
    void failSend(int channel = kAny, int times = 1, uint32_t status = 0xC0000001u);
    // The driver's queries (its version and the like, which ask the device
    // nothing) wait on their callers' threads from holdQueries until
    // releaseQueries or clear: a test holds a caller at one.
    void holdQueries();
    void releaseQueries();
    int queriesWaiting();
    // Aborts of the transfers on one pipe (kAny: any) wait the same way on
    // the WinUSB device from holdAborts until releaseAborts or clear: a test
    // holds a caller at its abort.
    void holdAborts(int pipe);
    void releaseAborts();
    int abortsWaiting();
    void clear();

    // Device side: the fault for this request, if one is armed (consumes it).
    std::optional<Fault> takeControl(uint8_t request);
    std::optional<Fault> takeBulk(uint8_t endpoint);
    std::optional<Fault> takeSend(uint8_t channel);
    // Returns once queries are not held.
    void awaitQueryTurn();
    // Returns once aborts on `pipe` are not held.
    void awaitAbortTurn(uint8_t pipe);

private:
    // Holds the callers that match it on their threads until it opens.
    struct Gate {
        bool held = false;
        int match = kAny;
        int waiting = 0;
    };
    struct Armed {
        int match;
        int times;
        Fault fault;
        int after;  // matching requests that pass before it hits
    };
    void arm(std::deque<Armed>& list, int match, int times, Fault fault, int after = 0);
    static std::optional<Fault> take(std::deque<Armed>& list, int key);
    std::mutex mutex_;
    std::deque<Armed> control_;
    std::deque<Armed> bulk_;
    std::deque<Armed> send_;
    void hold(Gate& gate, int match);
    void release(Gate& gate);
    int waiting(Gate& gate);
    void await(Gate& gate, int key);
    std::condition_variable gateOpened_;
    Gate queries_;
    Gate aborts_;
};

}  // namespace sim
