// BSTR strings and the ANSI-to-UTF-16 conversion that feeds them.
#include <cstdlib>
#include <cstring>

#include "platform/com.h"

namespace {

// A BSTR points just past its 32-bit byte count.
constexpr size_t PREFIX = sizeof(uint32_t);

// Windows-1252 bytes 0x80..0x9F; the five it leaves undefined map to
// themselves, as Windows converts them.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t fromAnsi(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? CP1252_HIGH[byte - 0x80] : static_cast<char16_t>(byte);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    const size_t bytes = size_t(length) * sizeof(OLECHAR);
    if (bytes > 0xFFFFFFFFu - PREFIX - sizeof(OLECHAR)) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(PREFIX + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, PREFIX);
    auto* string = reinterpret_cast<BSTR>(block + PREFIX);
    if (text != nullptr) std::memcpy(string, text, bytes);
    string[length] = 0;
    return string;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    UINT length = 0;
    while (text[length] != 0) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text != nullptr) std::free(reinterpret_cast<uint8_t*>(text) - PREFIX);
}

UINT SysStringLen(BSTR text) {
    if (text == nullptr) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(text) - PREFIX, PREFIX);
    return bytes / sizeof(OLECHAR);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, OLECHAR* out, int outSize) {
    if (codePage != CP_ACP || text == nullptr || length < -1 || outSize < 0 || (outSize > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t count = length == -1 ? std::strlen(text) + 1 : size_t(length);
    if (count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (outSize == 0) return static_cast<int>(count);
    if (count > size_t(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < count; ++i) out[i] = fromAnsi(static_cast<unsigned char>(text[i]));
    return static_cast<int>(count);
}
