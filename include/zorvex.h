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

/* Virtual camera: hands frames (8-bit blue-green-red triples) to the outside
 * virtual-camera component, one per camera, so that other programs see the
 * camera as a video device; live frames are turned upside down before they
 * are played. Results: ZORVEX_SUCCESS, or ZORVEX_ERROR for a null or unknown
 * handle, a camera without a component, or a failed creation; the
 * component's own errors are not reported. The misspelt names are the API's. */
typedef struct zorvex_variant { /* a COM VARIANT, as the component takes it */
    uint16_t vt;
    uint16_t reserved1, reserved2, reserved3;
    union {
        int64_t llVal;
        int32_t lVal;
        uint8_t bVal;
        int16_t boolVal;
        double dblVal;
        void* byref;
        void* record[2];
    } value;
} zorvex_variant;
ZORVEX_API uint32_t VirutalCamInit(zorvex_handle* handle);
ZORVEX_API uint32_t VirualCamRelease(zorvex_handle* handle);
ZORVEX_API uint32_t VirualCamPlayVideoDevice(zorvex_handle* handle, uint32_t device);
ZORVEX_API uint32_t VirualCamPlayBuffer(zorvex_handle* handle, uint8_t* pixels, uint32_t width, uint32_t height);
ZORVEX_API uint32_t VirualCamPlayBufferEx(zorvex_handle* handle, zorvex_variant picture, uint32_t width,
                                          uint32_t height);
/* on 0 adds nothing (and still answers ZORVEX_SUCCESS). */
ZORVEX_API uint32_t VirualCamAddOverlay(zorvex_handle* handle, uint8_t on, int32_t unused, uint32_t x, uint32_t y);
/* on 0 clears the text. */
ZORVEX_API uint32_t VirualCamAddText(zorvex_handle* handle, uint8_t on, const char* text, const char* font,
                                     uint32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                                     int32_t h);
ZORVEX_API uint32_t VirualCamStopPlay(zorvex_handle* handle);
ZORVEX_API uint32_t VirualCamChnageDefaultSettings(zorvex_handle* handle, uint32_t value, uint8_t on);
ZORVEX_API uint32_t VirtualCamGet_CurrentVideoDuration(zorvex_handle* handle, double* duration);
ZORVEX_API uint32_t VirtualCamGet_CurrentVideoPosition(zorvex_handle* handle, double* position);
ZORVEX_API uint32_t VirtualCamGet_IsPlaying(zorvex_handle* handle, bool* playing);

#ifdef __cplusplus
}
#endif

#endif
