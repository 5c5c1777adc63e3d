#include "sim/bus/FaultPlan.h"

namespace sim {

namespace {
Fault make(Fault::Kind kind, uint32_t status = 0, uint32_t bytes = 0) {
    Fault f{kind};
    f.status = status;
    f.bytes = bytes;
    return f;
}
}  // namespace

void FaultPlan::arm(std::deque<Armed>& list, int match, int times, Fault fault, int after) {
    if (times < 1) return;
    std::lock_guard<std::mutex> lock(mutex_);
    list.push_back({match, times, fault, after > 0 ? after : 0});
}

void FaultPlan::stallControl(int request, int times) { arm(control_, request, times, make(Fault::Kind::Stall)); }
void FaultPlan::failControl(int request, int times) { arm(control_, request, times, make(Fault::Kind::Fail)); }
void FaultPlan::holdControl(int request, int times) { arm(control_, request, times, make(Fault::Kind::Hold)); }

void FaultPlan::failBulk(int endpoint, int times, uint32_t status, int after) {
    arm(bulk_, endpoint, times, make(Fault::Kind::Fail, status), after);
}
void FaultPlan::holdBulk(int endpoint, int times) { arm(bulk_, endpoint, times, make(Fault::Kind::Hold)); }
void FaultPlan::shortBulk(int endpoint, uint32_t bytes, int times) {
    arm(bulk_, endpoint, times, make(Fault::Kind::Short, 0, bytes));
}

void FaultPlan::failSend(int channel, int times, uint32_t status) {
    arm(send_, channel, times, make(Fault::Kind::Fail, status));
}

void FaultPlan::hold(Gate& gate, int match) {
    std::lock_guard<std::mutex> lock(mutex_);
    gate.held = true;
    gate.match = match;
}

void FaultPlan::release(Gate& gate) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gate.held = false;
    }
    gateOpened_.notify_all();
}

int FaultPlan::waiting(Gate& gate) {
    std::lock_guard<std::mutex> lock(mutex_);
    return gate.waiting;
}

void FaultPlan::await(Gate& gate, int key) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto open = [&] { return !gate.held || (gate.match != kAny && gate.match != key); };
    if (open()) return;
    ++gate.waiting;
    gateOpened_.wait(lock, open);
    --gate.waiting;
}

void FaultPlan::holdQueries() { hold(queries_, kAny); }
void FaultPlan::releaseQueries() { release(queries_); }
int FaultPlan::queriesWaiting() { return waiting(queries_); }
void FaultPlan::awaitQueryTurn() { await(queries_, kAny); }

void FaultPlan::holdAborts(int pipe) { hold(aborts_, pipe); }
void FaultPlan::releaseAborts() { release(aborts_); }
int FaultPlan::abortsWaiting() { return waiting(aborts_); }
void FaultPlan::awaitAbortTurn(uint8_t pipe) { await(aborts_, pipe); }

void FaultPlan::clear() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        control_.clear();
        bulk_.clear();
        send_.clear();
        queries_.held = false;
        aborts_.held = false;
    }
    gateOpened_.notify_all();
}

std::optional<Fault> FaultPlan::takeControl(uint8_t request) {
    std::lock_guard<std::mutex> lock(mutex_);
    return take(control_, request);
}

std::optional<Fault> FaultPlan::takeBulk(uint8_t endpoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    return take(bulk_, endpoint);
}

std::optional<Fault> FaultPlan::takeSend(uint8_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    return take(send_, channel);
}

// The oldest armed fault that matches wins; one still letting requests
// pass lets this one through.
std::optional<Fault> FaultPlan::take(std::deque<Armed>& list, int key) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->match != kAny && it->match != key) continue;
        if (it->after > 0) {
            --it->after;
            return std::nullopt;
        }
        Fault fault = it->fault;
        if (--it->times == 0) list.erase(it);
        return fault;
    }
    return std::nullopt;
}

}  // namespace sim
