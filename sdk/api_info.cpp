// Camera information exports: firmware date and FPGA version.
#include <cstring>

#include "sdk/ExportGuard.h"
#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace {
constexpr size_t FIRMWARE_REPLY = 10;  // what the camera's firmware request returns
constexpr size_t FIRMWARE_DATE = 3;    // what the caller receives
}  // namespace

// The camera reads its whole 10-byte reply; the caller's buffer is only
// promised the 3-byte date, so the reply lands in a local buffer that starts
// as a copy of the caller's bytes (a camera that is not asked leaves them).
extern "C" ZORVEX_API uint32_t GetZORVEXFWVersion(zorvex_handle* handle, uint8_t* buffer) {
    return standardGuard(handle, [&](uint32_t index) {
        if (buffer == nullptr) return ZORVEX_ERROR;
        uint8_t reply[FIRMWARE_REPLY] = {};
        std::memcpy(reply, buffer, FIRMWARE_DATE);
        const uint32_t result = cydev[index].qcam->GetFWVersion(handle, reply);
        std::memcpy(buffer, reply, FIRMWARE_DATE);
        return result;
    });
}

extern "C" ZORVEX_API uint32_t GetZORVEXFPGAVersion(zorvex_handle* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return standardGuard(handle, [&](uint32_t index) {
        if (buffer == nullptr) return ZORVEX_ERROR;
        return cydev[index].qcam->GetFPGAVersion(handle, fpgaIndex, buffer);
    });
}
