// Helpers shared by the X2Camera sources.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "x2plugin/X2Camera.h"

namespace x2 {

// Holds the host's mutex for a scope; a host without a mutex gets no locking.
class X2Camera::HostLock {
public:
    explicit HostLock(Mutex* mutex) : m_mutex(mutex) {
        if (m_mutex != nullptr) m_mutex->lock();
    }
    ~HostLock() {
        if (m_mutex != nullptr) m_mutex->unlock();
    }
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

private:
    Mutex* m_mutex;
};

// The start and end lines every host operation writes around its own.
class X2Camera::OperationLog {
public:
    OperationLog(const X2Camera& camera, const char* operation) : m_camera(camera), m_operation(operation) {
        m_camera.log(m_operation, "----------------------------------------");
        m_camera.log(m_operation, "%s: X2Camera::%s() start... ", m_camera.timeStamp(), m_operation);
        m_camera.log(m_operation, " %s  BEGIN ", m_operation);
    }
    ~OperationLog() { m_camera.log(m_operation, "%s: X2Camera::%s() end... ", m_camera.timeStamp(), m_operation); }
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

private:
    const X2Camera& m_camera;
    const char* m_operation;
};

// Copies a zero-terminated text into a buffer of `size` bytes, cutting it.
inline void copyText(char* dest, size_t size, const char* text) {
    if (size == 0) return;
    size_t length = text != nullptr ? strnlen(text, size - 1) : 0;
    std::memcpy(dest, text != nullptr ? text : "", length);
    dest[length] = '\0';
}

// The models whose frames the adapter may turn by a quarter, by their id.
inline bool mayRotate(const char* id) {
    return std::strstr(id, "ZRVK24") != nullptr || std::strstr(id, "ZRVK64") != nullptr ||
           std::strstr(id, "ZRVK76") != nullptr;
}

// The character that names the first slot of the camera's filter wheel,
// from its type code (GetZORVEXType). The wheel on the camera port of the
// USB3 cameras (4001 on) and of the PCIe ones (whose 16-bit code, their
// product id, reads above 9999) names its slots '1'..'N'; the wheels of the
// CCD and USB2 cameras (below 4000, and the 9000s) '0'..'N-1'.
inline char wheelFirstSlot(uint16_t type) { return type < 4000 || (type >= 9000 && type < 10000) ? '0' : '1'; }

// The camera refuses a value outside the range it reports and keeps the one
// it had (a long exposure of its own after a link, no regulation at all for a
// cooler): a value the host asks beyond either end goes out as that end.
inline double withinReportedRange(const SdkApi& api, zorvex_handle* handle, uint32_t control, double value) {
    double low = 0.0, high = 0.0, step = 0.0;
    if (api.GetZORVEXParamMinMaxStep(handle, control, &low, &high, &step) != 0 || !(low < high)) return value;
    return std::clamp(value, low, high);
}

// A control value from the library as an int, held inside the int range
// (the library answers 4294967295.0 for a control it does not have).
inline int clampToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(INT_MIN)) return INT_MIN;
    if (value >= double(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace x2
