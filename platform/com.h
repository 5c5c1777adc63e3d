// The COM subset the library calls: creating an in-process component by its
// class id, the IUnknown contract, BSTR strings and VARIANTs, with the Windows
// x64 layouts. Components are registered in-process by whoever provides them
// (tests register fakes); nothing is loaded from disk.
#pragma once

#include <functional>

#include "platform/win32.h"

typedef int32_t HRESULT;
typedef int16_t SHORT;
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID& REFCLSID;
typedef const GUID& REFIID;
typedef char16_t OLECHAR;  // UTF-16, as on Windows
typedef OLECHAR* BSTR;     // length-prefixed, allocated by SysAllocString*
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

// Server contexts of CoCreateInstance; registered components are in-process.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

constexpr UINT CP_ACP = 0;  // the ANSI code page: Windows-1252 here

extern const IID IID_IUnknown;

// Methods in the order of the interface's method table.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // objects end through Release
};

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        PVOID byref;
        struct {
            PVOID pvRecord;
            PVOID pRecInfo;
        } brecVal;
    };
};
static_assert(sizeof(VARIANT) == 24, "VARIANT layout");

// Component creation. Only in-process contexts find registered classes;
// aggregation is not offered.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

// BSTR strings: a 32-bit byte count before the characters, a zero after
// them. A null BSTR is the empty string.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// ANSI (CP_ACP) to UTF-16. A length of -1 converts through the terminating
// zero; a zero output size asks for the size needed. 0 on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, OLECHAR* out, int outSize);

// VARIANTs: the copy duplicates strings and adds references; clearing frees
// and releases them. Arrays are not offered.
void VariantInit(VARIANT* value);
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

namespace platform {
namespace com {

// Makes an object of a registered class and answers its interface `iid`.
using ClassFactory = std::function<HRESULT(REFIID iid, void** object)>;

// A later registration of the same class replaces the earlier one.
void registerClass(REFCLSID clsid, ClassFactory factory);
void unregisterClass(REFCLSID clsid);

}  // namespace com
}  // namespace platform
