// What the camera holds of the program's setters: for each setter, the
// arguments it last took and what the camera object read after them. A
// setter given the same arguments again while that still holds asks for
// nothing new: the export answers 0 at once, as no change (no exposure
// voided, no stream started again, nothing sent to the camera). Kept under
// the record's settings lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ZRVBASE;

// A part of what the camera object keeps of its frames, compared whole.
using FrameState = std::array<uint32_t, 40>;

// Every field a frame is placed, cut and binned by, in both stream modes
// (not the bits a sample carries, which a start may work out anew, nor the
// channels, which a frame read sets).
FrameState GeometryOf(const ZRVBASE& camera);
// The bin mode in force.
FrameState BinOf(const ZRVBASE& camera);
// The depth in force, in the camera's stream mode.
FrameState DepthOf(const ZRVBASE& camera);

// The setters of the frames' geometry, each with what it is compared by.
enum class HeldSetter : uint8_t {
    Region,    // SetZORVEXResolution: GeometryOf
    Bin,       // SetZORVEXBinMode: BinOf
    Depth,     // SetZORVEXBitsMode, CONTROL_BITSMODE: DepthOf
    ReadMode,  // SetZORVEXReadMode: the mode read back
    Count
};

using SetterArgs = std::array<uint32_t, 4>;

class HeldSettings {
public:
    // A control whose reading is the value set: `value` is held when it is
    // the reading, or when it was the last value taken and the reading is
    // still the one read after it (the camera rounds some values), unless
    // the frames' geometry, depth or stream mode changed since the control
    // was last set or the camera initialised: some cameras work a control's
    // registers out from those when it is set. `anyGeometry` takes the
    // reading as held whatever changed since (the library's own steps).
    // Never after a set that failed: its value may read as set though the
    // camera never took it.
    bool ControlHeld(uint32_t id, double value, double reading, bool anyGeometry = false) const;
    void NoteControl(uint32_t id, double value, double reading);
    // A set that answered an error: the next value goes to the camera.
    void NoteFailedControl(uint32_t id);

    // `args` are held when they were the last taken by `setter` and `now`
    // is still what the camera object read after them.
    bool Held(HeldSetter setter, const SetterArgs& args, const FrameState& now) const;
    // Notes what `setter` took, and forgets what it places anew: a bin mode
    // places the region again, a depth or read mode the bin mode and region
    // too; the region and the focus strip replace each other.
    void Note(HeldSetter setter, const SetterArgs& args, const FrameState& now);

    // The stream mode (1 single frames, 2 live) the program or a start set
    // since the camera was opened.
    bool StreamModeHeld(uint8_t mode) const { return streammode_ != 0 && streammode_ == mode; }
    void NoteStreamMode(uint8_t mode);

    // What a change the camera places its frames by anew (the overscan
    // margins, the stream mode) leaves to be sent again: the region, focus
    // strip, bin mode and depth.
    void ForgetGeometry();
    // What an init leaves to be sent again: every setting but the stream
    // mode; after an init that failed, also each control's reading.
    void ForgetSettings(bool initTaken = true);
    // What a new connection or a close leaves: everything.
    void ForgetAll();
    // A call that answered an error, or during which a transfer to the
    // camera failed: the camera may hold any part of it, so nothing is held
    // and every control's next value goes to the camera.
    void ForgetAfterFailure();

private:
    struct Control {
        bool taken = false;
        bool failed = false;  // the last set answered an error
        double value = 0, reading = 0;
        uint32_t geometry = 0;  // geometry_ when it was set
    };
    struct Entry {
        bool taken = false;
        SetterArgs args{};
        FrameState state{};
    };
    void forget(HeldSetter setter) { entries_[static_cast<size_t>(setter)].taken = false; }

    static constexpr uint32_t CONTROLS = 64;
    std::array<Control, CONTROLS> controls_{};
    std::array<Entry, static_cast<size_t>(HeldSetter::Count)> entries_{};
    uint8_t streammode_ = 0;
    // Counts the changes of the frames' geometry, depth and stream mode.
    uint32_t geometry_ = 0;
};
