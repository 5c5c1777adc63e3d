#include "sdk/AnsiBstr.h"

AnsiBstr::AnsiBstr(const char* text) {
    if (text == nullptr) return;
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);  // with the zero
    if (size > 0) value_ = SysAllocStringLen(nullptr, static_cast<UINT>(size - 1));
    failed_ = value_ == nullptr || MultiByteToWideChar(CP_ACP, 0, text, -1, value_, size) != size;
}

AnsiBstr::~AnsiBstr() { SysFreeString(value_); }
