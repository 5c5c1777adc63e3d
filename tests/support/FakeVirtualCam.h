// A fake of the outside virtual-camera component, registered under its class
// id: every call is journalled by method position with its arguments as
// text, and the test decides whether creation works and what IsPlaying says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/VirtualCam.h"

namespace vcamtest {

struct Call {
    int position;
    std::vector<std::string> args;
    bool operator==(const Call& other) const { return position == other.position && args == other.args; }
};

struct Journal {
    std::vector<Call> calls;  // of every component made, in order
    int created = 0;
    int alive = 0;
    bool failCreation = false;
    VARIANT_BOOL playing = VARIANT_FALSE;  // what position 13 answers
    double duration = 12.5;                 // what position 11 writes
    double position = 3.25;                 // what position 9 writes
    std::vector<uint8_t> frame;             // the pixels of the latest PlayBuffer
};

// Registers the fake for the component's class id until destroyed.
class FakeComponentClass {
public:
    FakeComponentClass();
    ~FakeComponentClass();
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

// How the fake writes arguments: a BSTR as its text (other than ASCII as
// \uXXXX, null as "null"), a VARIANT as "vt=<type> ll=<64 value bits>".
std::string text(BSTR value);
std::string text(const VARIANT& value);
std::string text(const void* pointer);

}  // namespace vcamtest
