#include "tests/support/FakeVirtualCam.h"

#include <cstdio>

#include "platform/com.h"

namespace vcamtest {
namespace {

class FakeVirtualCam final : public IVirtualCam {
public:
    explicit FakeVirtualCam(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {
        ++journal_->created;
        ++journal_->alive;
    }
    ~FakeVirtualCam() { --journal_->alive; }

    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        record(2, {});
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Reserved3() override { return record(3, {}); }
    HRESULT Reserved4() override { return record(4, {}); }
    HRESULT Reserved5() override { return record(5, {}); }
    HRESULT Reserved6() override { return record(6, {}); }
    HRESULT Reserved7() override { return record(7, {}); }
    HRESULT Reserved8() override { return record(8, {}); }
    HRESULT get_CurrentVideoPosition(double* position) override {
        if (position != nullptr) *position = journal_->position;
        return record(9, {text(position)});
    }
    HRESULT Reserved10() override { return record(10, {}); }
    HRESULT get_CurrentVideoDuration(double* duration) override {
        if (duration != nullptr) *duration = journal_->duration;
        return record(11, {text(duration)});
    }
    HRESULT PlayVideoDevice(uint32_t device) override { return record(12, {std::to_string(device)}); }
    HRESULT get_IsPlaying(VARIANT_BOOL* playing) override {
        *playing = journal_->playing;
        return record(13, {});
    }
    HRESULT Stop() override { return record(14, {}); }
    HRESULT PlayBuffer(uint8_t* pixels, uint32_t width, uint32_t height) override {
        if (pixels != nullptr) journal_->frame.assign(pixels, pixels + size_t(width) * height * 3);
        return record(15, {text(pixels), std::to_string(width), std::to_string(height)});
    }
    HRESULT PlayBufferEx(VARIANT picture, uint32_t width, uint32_t height) override {
        return record(16, {text(picture), std::to_string(width), std::to_string(height)});
    }
    HRESULT Reserved17() override { return record(17, {}); }
    HRESULT StopPlay() override { return record(18, {}); }
    HRESULT put_DefaultSettingValue(uint32_t value) override { return record(19, {std::to_string(value)}); }
    HRESULT put_DefaultSettingSwitch(uint8_t on) override { return record(20, {std::to_string(on)}); }
    HRESULT put_DeviceName(BSTR name) override { return record(21, {text(name)}); }
    HRESULT AddOverlay(VARIANT picture, uint32_t x, uint32_t y, int32_t width, int32_t height,
                       int32_t mode) override {
        return record(22, {text(picture), std::to_string(x), std::to_string(y), std::to_string(width),
                           std::to_string(height), std::to_string(mode)});
    }
    HRESULT AddText(BSTR first, BSTR second, uint32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                    int32_t g, int32_t h) override {
        return record(23, {text(first), text(second), std::to_string(a), std::to_string(b), std::to_string(c),
                           std::to_string(d), std::to_string(e), std::to_string(f), std::to_string(g),
                           std::to_string(h)});
    }

private:
    // The component's results are ignored by the library: answer a failure
    // to show that.
    HRESULT record(int position, std::vector<std::string> args) {
        journal_->calls.push_back({position, std::move(args)});
        return E_FAIL;
    }

    std::shared_ptr<Journal> journal_;
    ULONG refs_ = 1;
};

}  // namespace

FakeComponentClass::FakeComponentClass() {
    std::shared_ptr<Journal> j = journal;
    platform::com::registerClass(CLSID_VirtualCam, [j](REFIID iid, void** object) -> HRESULT {
        if (j->failCreation) return E_OUTOFMEMORY;
        if (iid != IID_IVirtualCam) return E_NOINTERFACE;
        *object = static_cast<IVirtualCam*>(new FakeVirtualCam(j));
        return S_OK;
    });
}

FakeComponentClass::~FakeComponentClass() { platform::com::unregisterClass(CLSID_VirtualCam); }

std::string text(BSTR value) {
    if (value == nullptr) return "null";
    std::string out;
    for (UINT i = 0; i < SysStringLen(value); ++i) {
        if (value[i] < 0x80) {
            out += static_cast<char>(value[i]);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(value[i]));
            out += escape;
        }
    }
    return out;
}

std::string text(const VARIANT& value) {
    return "vt=" + std::to_string(value.vt) + " ll=" + std::to_string(value.llVal);
}

std::string text(const void* pointer) {
    char out[32];
    std::snprintf(out, sizeof out, "%p", pointer);
    return out;
}

}  // namespace vcamtest
