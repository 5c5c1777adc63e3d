// VARIANT initialisation, copy and clearing for the types the stand-in offers.
#include <cstring>

#include "platform/com.h"

void VariantInit(VARIANT* value) {
    if (value != nullptr) std::memset(value, 0, sizeof *value);
}

HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr) return E_INVALIDARG;
    if ((value->vt & VT_ARRAY) != 0) return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
    if (value->vt == VT_UNKNOWN && value->punkVal != nullptr) value->punkVal->Release();
    VariantInit(value);
    return S_OK;
}

// By-reference values are copied as references: the pointee stays the owner's.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (destination == nullptr || source == nullptr) return E_INVALIDARG;
    if ((source->vt & VT_ARRAY) != 0) return DISP_E_BADVARTYPE;
    if (destination == source) return S_OK;
    const HRESULT cleared = VariantClear(destination);
    if (cleared != S_OK) return cleared;
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    }
    if (source->vt == VT_UNKNOWN && source->punkVal != nullptr) source->punkVal->AddRef();
    *destination = copy;
    return S_OK;
}
