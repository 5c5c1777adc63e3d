/* ZORVEX camera SDK: the exported C API of libzorvex.so.
 *
 * Results are 32-bit codes: ZORVEX_SUCCESS (0) or ZORVEX_ERROR (0xFFFFFFFF)
 * unless a function says otherwise. Functions that address a camera take the
 * handle that OpenZORVEX returned; a null or unknown handle never touches a
 * camera and gives the function's "no camera" answer (0 for most). */
#ifndef ZORVEX_H
#define ZORVEX_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZORVEX_API __attribute__((visibility("default")))

#define ZORVEX_SUCCESS 0u
#define ZORVEX_ERROR 0xFFFFFFFFu
#define ZORVEX_READ_DIRECTLY 0x2001u

/* Opaque camera handle. */
typedef struct zorvex_camera zorvex_handle;

/* Logging and library information. */
ZORVEX_API int OutputDebugPrintf(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
ZORVEX_API uint32_t SetZORVEXLogLevel(uint8_t level);
ZORVEX_API void EnableZORVEXMessage(bool on);
ZORVEX_API void EnableZORVEXLogFile(bool on);
ZORVEX_API const char* GetTimeStamp(void);
ZORVEX_API uint32_t GetZORVEXSDKVersion(uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* subday);
/* Firmware date of the camera: byte 0 = year * 16 + month (8 bits), byte 1 =
 * day, byte 2 as the camera reports it. Exactly 3 bytes are written; cameras
 * that report no date leave them as they were. */
ZORVEX_API uint32_t GetZORVEXFWVersion(zorvex_handle* handle, uint8_t* buffer);
/* Version of FPGA `fpgaIndex`: 4 bytes; cameras without one write zeros and
 * answer ZORVEX_ERROR. */
ZORVEX_API uint32_t GetZORVEXFPGAVersion(zorvex_handle* handle, uint8_t fpgaIndex, uint8_t* buffer);

/* Firmware: loads a firmware image into the RAM of every USB 3 controller in
 * boot-loader mode with these ids. ZORVEX_SUCCESS when at least one took it,
 * ZORVEX_ERROR when none matched, every download failed or path is null. */
ZORVEX_API uint32_t DownloadFX3FirmWare(uint16_t vendorId, uint16_t productId, const char* path);

/* PHD2 dither link: one connection, shared by the five functions, to the
 * PHD2 guider's event server on this machine (TCP port 4400 of the loopback
 * address; ZORVEX_PHD2_PORT overrides the port). Results: 0 success, 1
 * failure. Each call waits at most 60 s for the guider's lines. */
ZORVEX_API int32_t Connect2PHD2(void);
ZORVEX_API int32_t DisConnect2PHD2(void);
/* Reads the guider's next event line and writes its event name into event:
 * at most 64 bytes, the name cut to 63 characters and zero-terminated. */
ZORVEX_API int32_t CheckPHD2Status(char* event);
/* Asks the guider to dither and waits for its reply: the reply's value (0),
 * or 1 when the request failed or the guider refused it. */
ZORVEX_API int32_t ControlPHD2Dither(int32_t amount, double pixels);
ZORVEX_API int32_t PausePHD2Dither(void);

#ifdef __cplusplus
}
#endif

#endif
