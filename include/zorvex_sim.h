/* Control of the simulated camera bus built into libzorvex.so (used by the
 * demo and by outside test programs). ZORVEX_SIM="TYPE[:SERIAL],..." plugs
 * cameras when the library loads. */
#ifndef ZORVEX_SIM_H
#define ZORVEX_SIM_H

#include <stdint.h>

#include "zorvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plugs a simulated camera of the type code; 0, or -1 when no simulated
 * camera of that type exists. The serial may be null. */
ZORVEX_API int ZSIM_PlugCamera(uint32_t typeCode, const char* serial);
/* Number of devices on the simulated bus. */
ZORVEX_API uint32_t ZSIM_DeviceCount(void);
/* Name and device path of device `index`; 0, or -1 past the end. */
ZORVEX_API int ZSIM_DeviceDescription(uint32_t index, char* text, uint32_t size);
ZORVEX_API void ZSIM_UnplugAll(void);
/* Control transfer `nth` (from 0) with request code `request` that device
 * `index` received: its wValue and wIndex, and up to `size` bytes of its data
 * stage (any pointer may be null). The number of data bytes copied, or -1
 * when the device or the transfer does not exist. */
ZORVEX_API int ZSIM_ControlRequest(uint32_t index, uint8_t request, uint32_t nth, uint16_t* value, uint16_t* wIndex,
                                   uint8_t* data, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
