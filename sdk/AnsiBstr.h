// A BSTR converted from an 8-bit string in the ANSI code page, freed when
// the wrapper goes. A null string gives the null BSTR (the empty string).
#pragma once

#include "platform/com.h"

class AnsiBstr {
public:
    explicit AnsiBstr(const char* text);
    ~AnsiBstr();
    AnsiBstr(const AnsiBstr&) = delete;
    AnsiBstr& operator=(const AnsiBstr&) = delete;

    BSTR get() const { return value_; }
    // The string could not be allocated.
    bool failed() const { return failed_; }

private:
    BSTR value_ = nullptr;
    bool failed_ = false;
};
