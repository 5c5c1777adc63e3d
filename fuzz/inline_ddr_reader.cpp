// The cooled classes' inline DDR read, in each of its five profiles, fed by
// a scripted camera: arbitrary levels, failing transfers and blocks of any
// length and content. Whatever the camera says, every store stays inside
// the buffer (allocated at its exact size, so a write past it is a
// sanitizer finding) and the frame it reports is no longer than the buffer.
//
// Input: profile (u8, modulo 5), capacity (u16, in units of 16 bytes; 0
// gives no buffer), output width and height (u16 each), image bytes (u32);
// then, for each level the read asks for, a u32, and for each transfer
// waited for an op:
//   0 failed transfer   1 block (u16 length, bytes)   2 filled block (u32
//   length selector, fill byte, u8 count and that many bytes at its end)
// The deadline passes once the input ends.
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "cameras/cooled/InlineDDRReader.h"

namespace {

constexpr uint32_t CAPACITY_UNIT = 16;
constexpr uint32_t LONGEST_BLOCK = 2 * 81920;

const cooled::InlineDDRProfile* const PROFILES[] = {&cooled::ZRVK35_DDR, &cooled::ZRVK83_DDR, &cooled::ZRVK58_DDR,
                                                    &cooled::ZRVK36_DDR, &cooled::ZRVK65_DDR};

class ScriptedCamera final : public cooled::InlineDDRIo {
public:
    explicit ScriptedCamera(fuzz::Input& in) : in_(in) {}

    uint32_t Level() override { return in_.u32(); }
    bool CyUsb() override { return true; }
    void Begin(uint32_t) override { begun_ = true; }
    void Resume(uint32_t) override {}
    bool Wait(uint8_t** block, uint32_t* bytes, uint32_t) override {
        fuzz::check(begun_, "a wait before the transfers began");
        if (!in_.transfer(&block_, LONGEST_BLOCK)) return false;
        *block = block_.data();
        *bytes = static_cast<uint32_t>(block_.size());
        return true;
    }
    void Stop() override {}
    bool Quit() override { return false; }
    bool Late() override { return in_.empty(); }
    void Pause(uint32_t) override {}
    void ExposureState(uint8_t) override {}
    void ClearFpga98() override {}

private:
    fuzz::Input& in_;
    std::vector<uint8_t> block_;
    bool begun_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const cooled::InlineDDRProfile& profile = *PROFILES[in.u8() % 5];
    const uint32_t capacity = uint32_t{in.u16()} * CAPACITY_UNIT;
    const uint32_t x = in.u16(), y = in.u16();
    const uint32_t imageBytes = in.u32();
    std::unique_ptr<uint8_t[]> buffer;
    if (capacity > 0) buffer.reset(new uint8_t[capacity]());
    ScriptedCamera camera(in);
    const cooled::InlineDDRResult r =
        cooled::RunInlineDDRRead(profile, camera, buffer.get(), capacity, imageBytes, uint64_t(x) * y * 2);
    fuzz::check(r.length <= capacity, "the frame within the buffer");
    fuzz::check(r.status == 0 || r.status == 0xFFFFFFFFu, "a frame or none");
    return 0;
}
