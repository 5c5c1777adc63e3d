// The warning shown when a camera's firmware is older than this library needs.
#include <cstdio>

#include "platform/win32.h"
#include "core/CYDEV.h"
#include "sdk/CameraIdentify.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace {

// Room for the camera's whole firmware reply, of which the date is the start.
constexpr size_t FIRMWARE_REPLY_ROOM = 16;
constexpr size_t WARNING_TEXT = 256;

// The firmware keeps the year in 4 bits; a year field at or below `window`
// belongs to the next sixteen years.
uint32_t check(uint32_t index, uint8_t year, uint8_t month, uint8_t day, uint8_t window) {
    if (index >= MAXDEVICE) return ZORVEX_ERROR;
    ZRVBASE* camera = cydev[index].qcam.load();
    if (camera == nullptr) return ZORVEX_ERROR;
    uint8_t reply[FIRMWARE_REPLY_ROOM] = {};
    const uint32_t result = camera->GetFWVersion(cydev[index].handle.load(), reply);
    if (result != 0) return result;
    const unsigned field = reply[0] >> 4;
    const unsigned fwYear = field + (field <= window ? 16 : 0);
    const unsigned fwMonth = reply[0] & 0x0F;
    const unsigned fwDay = reply[1];
    const bool older = fwYear != year ? fwYear < year : fwMonth != month ? fwMonth < month : fwDay < day;
    if (older) {
        char text[WARNING_TEXT];
        std::snprintf(text, sizeof text,
                      "The current system driver version is %u-%u-%u, but this software needs version %u-%u-%u or "
                      "later. Please get the latest system driver from the download page of your camera's maker.",
                      fwYear, fwMonth, fwDay, static_cast<unsigned>(year), static_cast<unsigned>(month),
                      static_cast<unsigned>(day));
        ZLOG("ZORVEX|ZORVEX|CheckDriverVersion|%s", text);
        MessageBoxA(nullptr, text, "Warning", MB_OK);
    }
    return 0;
}

}  // namespace

uint32_t CheckDriverVersion(uint32_t index, uint8_t year, uint8_t month, uint8_t day) {
    return check(index, year, month, day, 9);
}

uint32_t CheckDriverVersionB(uint32_t index, uint8_t year, uint8_t month, uint8_t day) {
    return check(index, year, month, day, 3);
}
