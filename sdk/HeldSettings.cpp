#include "sdk/HeldSettings.h"

#include "sdk/ZRVBASE.h"

FrameState GeometryOf(const ZRVBASE& c) {
    return {c.camxbin,        c.camybin,        c.cambits,        c.streammode,      c.ignoreoverscan,
            uint32_t(c.resolutionmode),         c.roixstart,      c.roiystart,       c.roixsize,
            c.roiysize,       c.unbinningx,     c.unbinningy,     c.unbinningxsize,  c.unbinningysize,
            c.overScanStartX, c.overScanStartY, c.overScanSizeX,  c.overScanSizeY,   c.onlyStartX,
            c.onlyStartY,     c.onlySizeX,      c.onlySizeY,      c.ccdimagew,       c.ccdimageh,
            c.chipoutputx,    c.chipoutputy,    c.chipoutputsizex, c.chipoutputsizey, c.joinStartX,
            c.joinStartY,     c.joinSizeX,      c.joinSizeY};
}

FrameState BinOf(const ZRVBASE& c) { return {c.camxbin, c.camybin}; }

FrameState DepthOf(const ZRVBASE& c) { return {c.cambits, c.streammode}; }

bool HeldSettings::ControlHeld(uint32_t id, double value, double reading, bool anyGeometry) const {
    if (id >= CONTROLS) return false;
    const Control& c = controls_[id];
    if (c.failed) return false;
    if (anyGeometry && value == reading) return true;
    if (c.geometry != geometry_) return false;
    return value == reading || (c.taken && c.value == value && c.reading == reading);
}

void HeldSettings::NoteControl(uint32_t id, double value, double reading) {
    if (id < CONTROLS) controls_[id] = {true, false, value, reading, geometry_};
}

void HeldSettings::NoteFailedControl(uint32_t id) {
    if (id < CONTROLS) controls_[id] = {false, true, 0, 0, geometry_};
}

bool HeldSettings::Held(HeldSetter setter, const SetterArgs& args, const FrameState& now) const {
    const Entry& e = entries_[static_cast<size_t>(setter)];
    return e.taken && e.args == args && e.state == now;
}

void HeldSettings::Note(HeldSetter setter, const SetterArgs& args, const FrameState& now) {
    switch (setter) {
    case HeldSetter::ReadMode:
        forget(HeldSetter::Depth);
        [[fallthrough]];
    case HeldSetter::Depth:
        forget(HeldSetter::Bin);
        [[fallthrough]];
    case HeldSetter::Bin:
        forget(HeldSetter::Region);
        break;
    case HeldSetter::Region: break;
    case HeldSetter::Count: return;
    }
    entries_[static_cast<size_t>(setter)] = {true, args, now};
    ++geometry_;
}

void HeldSettings::NoteStreamMode(uint8_t mode) {
    if (mode != streammode_) ForgetGeometry();
    streammode_ = mode;
}

void HeldSettings::ForgetGeometry() {
    for (HeldSetter s : {HeldSetter::Region, HeldSetter::Bin, HeldSetter::Depth}) forget(s);
    ++geometry_;
}

// The init sends every control in force for the geometry it sets up.
void HeldSettings::ForgetSettings(bool initTaken) {
    controls_.fill({false, !initTaken, 0, 0, geometry_});
    for (Entry& e : entries_) e.taken = false;
}

void HeldSettings::ForgetAll() {
    ForgetSettings();
    streammode_ = 0;
}

void HeldSettings::ForgetAfterFailure() {
    ForgetSettings(false);
    streammode_ = 0;
    ++geometry_;
}
