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
/* Pulls device `index` (as ZSIM_DeviceDescription counts) off the bus, as a
 * cable pulled out: what the library holds of it fails from then on. The
 * devices after it move down one index; plugging the camera again is a new
 * ZSIM_PlugCamera (with its serial). 0, or -1 when there is no such device. */
ZORVEX_API int ZSIM_UnplugCamera(uint32_t index);
ZORVEX_API void ZSIM_UnplugAll(void);
/* Control transfer `nth` (from 0) with request code `request` that device
 * `index` received: its wValue and wIndex, and up to `size` bytes of its data
 * stage (any pointer may be null). The number of data bytes copied, or -1
 * when the device or the transfer does not exist, or is no longer kept (a
 * device keeps the newest 65536 requests of every kind). */
ZORVEX_API int ZSIM_ControlRequest(uint32_t index, uint8_t request, uint32_t nth, uint16_t* value, uint16_t* wIndex,
                                   uint8_t* data, uint32_t size);
/* Frame geometry of the generic USB3 camera (type 4046), which streams on
 * its own: every such camera, plugged or still to come, sends frames of
 * width x height samples of depth 8 or 16 bits. 0, or -1 (nothing changed)
 * for another depth or a frame over 1 GiB. */
ZORVEX_API int ZSIM_SetGenericCameraFrame(uint32_t width, uint32_t height, uint32_t depth);

#ifdef __cplusplus
}
#endif

#endif
