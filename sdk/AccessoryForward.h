// The forwarding of the accessory exports: look the camera up, check it,
// call one operation of its object with the handle first. Two result
// conventions: the operation's result unchanged (0 without a record,
// ZORVEX_ERROR for a lost or closed camera), or its low 16 bits (0 for a
// missing, lost or closed camera alike).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/Log.h"
#include "sdk/ExportGuard.h"
#include "sdk/ZRVBASE.h"

// Room the camera classes write an output into before the caller receives
// its documented size (the most any caller was told to give is 256 bytes).
constexpr size_t OUTPUT_SCRATCH_BYTES = 256;

inline ZRVBASE& cameraOf(uint32_t index) { return *cydev[index].qcam.get(); }

template <class Body>
uint16_t lowWordGuard(const void* handle, Body&& body) {
    const uint32_t result = exportGuard<uint32_t>(handle, 0u, answer(0u), answer(0u), std::forward<Body>(body));
    return static_cast<uint16_t>(result & 0xFFFF);
}

template <class... Params, class... Args>
uint32_t forwardCall(void* handle, uint32_t (ZRVBASE::*operation)(void*, Params...), Args... args) {
    return standardGuard(handle, [&](uint32_t index) { return (cameraOf(index).*operation)(handle, args...); });
}

// As forwardCall, for an order that is also a control of SetZORVEXParam
// (the filter wheel's): a transfer of it that failed answers an error there
// as here.
template <class... Params, class... Args>
uint32_t forwardWatched(const char* exportName, void* handle, uint32_t (ZRVBASE::*operation)(void*, Params...),
                        Args... args) {
    return standardGuard(handle, [&](uint32_t index) {
        const TransferWatch watch(cydev[index]);
        return watch.Checked((cameraOf(index).*operation)(handle, args...), exportName);
    });
}

// As forwardCall, for an operation that writes through the caller's
// pointers: a null one is refused before the camera is asked.
template <class... Pointers>
bool refusesNull(const char* exportName, Pointers... pointers) {
    const bool anyNull = (false || ... || (pointers == nullptr));
    if (anyNull) ZLOG("ZORVEX|ZORVEX|%s|null pointer refused", exportName);
    return anyNull;
}

template <class... Params, class... Args>
uint32_t forwardOutputs(const char* exportName, void* handle, uint32_t (ZRVBASE::*operation)(void*, Params...),
                        Args... args) {
    return standardGuard(handle, [&](uint32_t index) {
        if (refusesNull(exportName, args...)) return ZORVEX_ERROR;
        return (cameraOf(index).*operation)(handle, args...);
    });
}

template <class... Params, class... Args>
uint16_t forwardLowWord(void* handle, uint32_t (ZRVBASE::*operation)(void*, Params...), Args... args) {
    return lowWordGuard(handle, [&](uint32_t index) { return (cameraOf(index).*operation)(handle, args...); });
}
