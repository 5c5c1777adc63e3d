#include "transport/TransferScope.h"

namespace {

thread_local TransferScope* innermost = nullptr;
thread_local std::atomic<uint32_t>* exposureWrites = nullptr;
thread_local uint32_t exposureNumber = 0;

}  // namespace

TransferScope::TransferScope() : outer_(innermost) { innermost = this; }

TransferScope::~TransferScope() { innermost = outer_; }

void TransferScope::NoteFailure(bool write) {
    for (TransferScope* s = innermost; s != nullptr; s = s->outer_) ++s->failures_;
    if (write && exposureWrites != nullptr) exposureWrites->store(exposureNumber);
}

void TransferScope::NoteRefusedMemory() {
    for (TransferScope* s = innermost; s != nullptr; s = s->outer_) ++s->refusals_;
}

bool TransferScope::WritesStopped() {
    for (const TransferScope* s = innermost; s != nullptr; s = s->outer_) {
        if (s->transfersFailed()) return true;
    }
    return false;
}

ExposureThreadWrites::ExposureThreadWrites(std::atomic<uint32_t>& failed, uint32_t exposure) {
    exposureWrites = &failed;
    exposureNumber = exposure;
}

ExposureThreadWrites::~ExposureThreadWrites() { exposureWrites = nullptr; }
