// A device record set up the way the open code leaves it for one fuzzer
// input, with an I/O thread launcher that runs nothing (the target plays
// the I/O thread), and left without a stream again afterwards. The frame
// queue is the target's.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "core/CYDEV.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"

namespace fuzz {

// A broken invariant is a finding like a crash.
inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

class Record {
public:
    // `handle` null: the record gets a handle of its own.
    Record(uint8_t ioType, uint16_t vendor, uint16_t product, uint32_t chipMemory, void* handle = nullptr)
        : camera_(chipMemory), handle_(handle != nullptr ? handle : &token_) {
        SetIoThreadLauncher(inert);
        CYDEV& r = d();
        r.handle = handle_;
        r.vid = vendor;
        r.pid = product;
        r.ioType = ioType;
        r.qcam = &camera_;
    }
    ~Record() {
        CYDEV& r = d();
        r.Live = 0;
        r.ioThreadRunning = 0;
        ReleaseAsyQCamBuffer(kIndex);
        r.qcam = nullptr;
        r.handle = nullptr;
        r.RawDataLen = -1;
        r.headFound = 0;
        r.tailFound = 0;
        r.frameLen = 0;
        r.liveX = 0;
        r.liveY = 0;
        r.liveDepth = 0;
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    CYDEV& d() const { return cydev[kIndex]; }
    void* handle() const { return handle_; }
    uint32_t index() const { return kIndex; }

private:
    static constexpr uint32_t kIndex = 0;

    class Camera : public ZRVBASE {
    public:
        explicit Camera(uint32_t memory) : memory_(memory) {}
        uint32_t GetChipMemoryLength() override { return memory_; }

    private:
        uint32_t memory_;
    };

    static bool inert(std::function<void()>, uintptr_t* id) {
        *id = 1;
        return true;
    }

    Camera camera_;
    char token_ = 0;
    void* handle_;
};

}  // namespace fuzz
