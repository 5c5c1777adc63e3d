/* ZORVEX camera SDK: the exported C API of libzorvex.so.
 *
 * Results are 32-bit codes: ZORVEX_SUCCESS (0) or ZORVEX_ERROR (0xFFFFFFFF)
 * unless a function says otherwise. Functions that address a camera take the
 * handle that OpenZORVEX returned; a null or unknown handle never touches a
 * camera and gives the function's "no camera" answer (0 for most).
 *
 * The plain flow, each step with what it needs:
 *   InitZORVEXResource()            once, before anything else
 *   ScanZORVEX()                    the number of cameras found, at most 8
 *   GetZORVEXId(i, id)              the id of camera i; id holds 32 bytes
 *   h = OpenZORVEX(id)              null when the camera does not answer
 *   SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE)
 *                                   only for live video, before InitZORVEX
 *   InitZORVEX(h)                   programs it in the stream mode set before
 *                                   (single frames by default): the whole
 *                                   image, bin 1, after a scan; a later init
 *                                   keeps the bin and more (see InitZORVEX)
 *   SetZORVEXParam(h, CONTROL_EXPOSETIME, t)
 *                                   the exposure t in microseconds
 *   a buffer of GetZORVEXMemLength(h) bytes, which holds any frame
 *   a single frame:
 *     ExpZORVEXSingleFrame(h)       0 or ZORVEX_READ_DIRECTLY: started
 *     GetZORVEXSingleFrame(h, &width, &height, &bpp, &channels, buffer)
 *                                   waits for the exposure and the frame;
 *                                   0 with the frame
 *   live video:
 *     BeginZORVEXLive(h)
 *     GetZORVEXLiveFrame(h, &width, &height, &bpp, &channels, buffer)
 *                                   in a loop: 0 with a frame (its
 *                                   declaration tells the other answers)
 *     StopZORVEXLive(h)
 *   CloseZORVEX(h)                  before the program ends (see ZORVEXQuit)
 *   ReleaseZORVEXResource()
 * Depth, bin and region are optional: set them after InitZORVEX, in that
 * order (a region is in pixels of the binned image). An exposure or a live
 * start that the camera cannot serve in its stream mode either switches the
 * mode, as SetZORVEXStreamMode and a new InitZORVEX would but keeping the
 * image and the region (see SetZORVEXResolution), or answers ZORVEX_ERROR
 * at once.
 *
 * Settings sent again: a setter given what is in force answers 0 at once and
 * is no change: it voids no exposure, starts no stream again, drops no frame
 * in flight and sends nothing to the camera, so a program may re-apply its
 * settings before each exposure or on a timer. In force are:
 *   - of a control that reads back what it is set to (CONTROL_BRIGHTNESS,
 *     CONTROL_CONTRAST, CONTROL_GAMMA, CONTROL_WBRED, CONTROL_WBGREEN,
 *     CONTROL_WBBLUE, CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME,
 *     CONTROL_SPEED, CONTROL_USBTRAFFIC, CAM_GPSON, CONTROL_GUIDEMODE): the
 *     value GetZORVEXParam reads, or the value it last took where the camera
 *     reads it rounded, while it still reads so; but the first value sent
 *     after a change of depth, bin mode, region, focus strip, read mode,
 *     stream mode or CAM_IGNOREOVERSCANAREA goes to the camera as a change,
 *     even the one in force (some cameras work a control's registers out
 *     from those). After a set that answered an error the control holds
 *     nothing, and after an InitZORVEX whose writes failed no control does:
 *     the next value goes to the camera, also one that reads as set (a
 *     camera may read the value its failed write carried). A value
 *     outside the range GetZORVEXParamMinMaxStep gives is refused, also
 *     where the camera reads one there;
 *   - the depth, bin mode, region and read mode last taken, while what the
 *     frames are placed and cut by is still what they made (a change of bin,
 *     depth, read mode or stream mode, a focus strip, CAM_IGNOREOVERSCANAREA
 *     or InitZORVEX ends that: the next one set is a change);
 *   - the stream mode set, or taken by an exposure or live start, since the
 *     camera was opened.
 * A depth given again still becomes the program's depth across stream modes.
 * Any other value, every value of the other controls (CONTROL_DDR,
 * CONTROL_AMPV, CONTROL_DEROWNOISE, the switches without a reading) and every
 * focus strip (on some cameras each one trims the exposure again) is a change
 * as the setters say. The library's own automatic exposure, gain and white
 * balance steps send a value only when it changed or its last set failed.
 *
 * Writes the camera does not take: a setter (SetZORVEXParam of any control,
 * SetZORVEXResolution, SetZORVEXBinMode, SetZORVEXBitsMode, SetZORVEXReadMode,
 * SetZORVEXStreamMode, SetZORVEXFocusSetting, SendOrder2ZORVEXCFW), a start
 * (ExpZORVEXSingleFrame, BeginZORVEXLive), a frame read
 * (GetZORVEXSingleFrame, GetZORVEXLiveFrame) or InitZORVEX during which a
 * control transfer or a write it made to the camera failed answers
 * ZORVEX_ERROR, also where the camera class had nothing to say of it (many
 * cameras recover a failed request and go on as if it had been taken). A
 * call answers only for its own transfers and those it carries: what a
 * setter left for the next start or frame read to send, and, for a single
 * read, what the exposure's own thread sends during a long exposure on the
 * cameras that switch their sensor then. A failure of another call on
 * another thread (a temperature reading, a guide pulse) leaves it alone.
 * Once one of its writes failed, a call sends nothing more and answers the
 * error; a frame read against a camera that stopped answering so ends
 * after one failed request and its recovery. Such a call holds nothing: the
 * same value sent again goes to the camera (a setter that writes at once
 * sends it only then), and what a start or frame read that answered so did
 * not send goes out with the next start or frame read; a read that answered
 * so delivers no frame (a single read ends there: expose again). After an InitZORVEX
 * that answered so, no exposure or live video starts (ZORVEX_ERROR) until
 * an InitZORVEX answers 0. The value of a failed set may still read as set;
 * a cooler drive or target the camera did not take reads and counts as the
 * one before. The filter wheel's replies to its status polls, which do not
 * come while it moves, do not count.
 *
 * Times the library counts (exposures, the single-frame time limit, the
 * remaining exposure) run on its own clock: real time, or ZORVEX_TIME_SCALE
 * times faster where that variable speeds up the simulated cameras.
 *
 * Blocking: each call returns when its work is done, most within
 * milliseconds. Longer: GetZORVEXSingleFrame (the rest of the exposure,
 * then the frame, at most until the time limit); ControlZORVEXGuide (the
 * pulse, on most cameras); GetZORVEXLiveFrame on a CCD camera (its frame);
 * ScanZORVEX, OpenZORVEX, InitZORVEX, ExpZORVEXSingleFrame and
 * BeginZORVEXLive on the cameras that program or restart their sensor there
 * (up to a few seconds, the cooled cameras the longest; on type 4045
 * ExpZORVEXSingleFrame returns once the camera's first frame after it armed
 * the shot has passed: about 0.3 s and a frame, the exposure or at least
 * 0.07 s, 0.15 s at 16 bits; on types 4044 and
 * 4045 the two starts and the init first wait out what is left of the
 * pause the camera takes after a cancel, up to 2 s, see
 * CancelZORVEXExposing), SetZORVEXParam of exposure or gain on the USB 2
 * cameras (up to about 0.25 s on types
 * 3011, 3014 and 3015, which pause for the camera at each exposure they
 * time, about 0.05 s on the others) and their SetZORVEXStreamMode (up to
 * about 0.5 s); any setter of a USB 2 camera (SetZORVEXParam,
 * SetZORVEXResolution, SetZORVEXBinMode, SetZORVEXBitsMode) called while
 * another thread's ExpZORVEXSingleFrame or BeginZORVEXLive programs the
 * sensor, which the first start after a stop, a cancel or a mode switch
 * does (and on the 1280 x 960 types 3002, 3003, 3009, 3010, 3013 and 3016
 * every single-frame start after a change), waits for that start as well,
 * and at most for the one that thread begins next: each takes up to about
 * 1.8 s on types 3011, 3014 and 3015, 0.65 s on those 1280 x 960 types and
 * 0.3 s on types 3001, 3008 and 3012; on types 4044 and 4045 the same
 * setters (SetZORVEXParam of a control other than the cooler's and the
 * wheel's) called while another thread's ExpZORVEXSingleFrame or
 * BeginZORVEXLive programs the camera wait for that start: about 0.25 s,
 * a single-frame start on type 4045 about 0.3 s and a frame, and then come
 * before the frame read that thread asks for next; the filter
 * wheel calls (about 0.1 s: an order returns once sent, and
 * GetZORVEXCFWStatus tells when the wheel stands at its slot); the older
 * cameras' cooler steps (ControlZORVEXTemp, about 10 ms); CloseZORVEX,
 * StopZORVEXLive, the cancels and ReleaseZORVEXResource (until the camera's
 * threads and reads have ended). On the CCD cameras that read their frame
 * within the read call (all but types 890, 899-903, 906, 907, 916 and 930),
 * SetZORVEXParam of a control other than the cooler's and the wheel's,
 * SetZORVEXResolution, SetZORVEXBinMode, SetZORVEXBitsMode and
 * SetZORVEXStreamMode called while another thread waits in
 * GetZORVEXSingleFrame for an exposure under 3 s wait until that read has
 * its frame or ends: the rest of the exposure and the frame's transfer, at
 * most the read's time limit (ZORVEX_STREAM_LIVE ends the read instead);
 * the read then delivers that frame. On every other camera, and on those
 * CCD cameras while the library itself waits out an exposure from 3 s,
 * these calls and the starts and stops wait for no exposure: a read waiting
 * for its frame, also inside the camera (the USB 3 cameras that keep a
 * single frame in their DDR memory, the large cooled and the PCIe cameras),
 * lets them through at once, and a change voids the exposure (see
 * ExpZORVEXSingleFrame). Only a call made once the camera holds the whole
 * frame waits, for that frame's transfer (its bytes at the bus's rate, at
 * most the read's time limit); the read then delivers that frame. The
 * readings, the cooler and wheel calls, and a setter given what is in force
 * (see "Settings sent again") wait for no frame.
 *
 * Threads: different cameras may be driven from different threads. For one
 * camera, while a thread waits in GetZORVEXSingleFrame or polls
 * GetZORVEXLiveFrame, other threads may set controls, region, bin and depth
 * (SetZORVEXParam, SetZORVEXResolution, SetZORVEXBinMode, SetZORVEXBitsMode:
 * each frame is reported and cut with one geometry; a change voids a single
 * exposure under way, see ExpZORVEXSingleFrame, and a setting sent again
 * as it is in force is no change), read controls and
 * progress (GetZORVEXParam, GetZORVEXExposureRemaining,
 * GetZORVEXReadingProgress), and cancel or stop (CancelZORVEXExposing,
 * CancelZORVEXExposingAndReadout, StopZORVEXLive), which end the waiting
 * read. A second read of the same kind on the same camera answers
 * ZORVEX_ERROR at once. Call InitZORVEXResource, ScanZORVEX and
 * ReleaseZORVEXResource from one thread while no other works with a camera. */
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
/* The current UTC time as text, in a buffer of the calling thread's own,
 * which that thread's next call rewrites. */
ZORVEX_API const char* GetTimeStamp(void);
ZORVEX_API uint32_t GetZORVEXSDKVersion(uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* subday);
/* Firmware date of the camera: byte 0 = year * 16 + month (8 bits), byte 1 =
 * day, byte 2 as the camera reports it. Exactly 3 bytes are written; the
 * cameras that report no date (types 891 and 2001 and the PCIe cameras)
 * write 00 00 00. */
ZORVEX_API uint32_t GetZORVEXFWVersion(zorvex_handle* handle, uint8_t* buffer);
/* Version of FPGA `fpgaIndex`: 4 bytes; cameras without one write zeros and
 * answer ZORVEX_ERROR. */
ZORVEX_API uint32_t GetZORVEXFPGAVersion(zorvex_handle* handle, uint8_t fpgaIndex, uint8_t* buffer);

/* Firmware: loads a firmware image into the RAM of every USB 3 controller in
 * boot-loader mode with these ids. ZORVEX_SUCCESS when at least one took it,
 * ZORVEX_ERROR when none matched, every download failed or path is null. */
ZORVEX_API uint32_t DownloadFX3FirmWare(uint16_t vendorId, uint16_t productId, const char* path);

/* Accessories: cooler, guide port, filter wheel, chip description, the
 * camera's serial port and display, sensors, registers, vendor requests, GPS,
 * read and burst modes. Unless a line says otherwise a function answers the
 * camera's result, 0 for a null or unknown handle and ZORVEX_ERROR for a
 * lost or closed camera. The uint16_t functions answer the low 16 bits of
 * the camera's result (so ZORVEX_ERROR reads 65535) and 0 for a missing,
 * lost or closed camera. */
/* Sets the cooler's target in degrees C (within GetZORVEXParamMinMaxStep of
 * CONTROL_COOLER where the camera gives a range), as SetZORVEXParam with
 * CONTROL_COOLER does. Cameras whose cooler the host regulates (the older
 * ones) take one regulation step per call: call it about once a second for
 * as long as the cooler should hold the target; the others regulate
 * themselves and take a repeated target as it is. The sensor temperature
 * (degrees C) is GetZORVEXParam of CONTROL_COOLTEMP on a camera that offers
 * CONTROL_COOLER, and of CAM_SENSORTEMP on one that offers that control;
 * other cameras have no reading. GetZORVEXParam of CONTROL_COOLER is the
 * target (-100, below every camera's range, until a target is set), of
 * CONTROL_COOLPWM the cooler's power, 0..255. CONTROL_COOLPWMSET, a power
 * the cooler is driven at instead of a target, has no reading. */
ZORVEX_API uint32_t ControlZORVEXTemp(zorvex_handle* handle, double target);
/* A pulse of `duration` milliseconds on one line of the guide (ST4) port,
 * on a camera that offers CONTROL_ST4PORT: direction 0 = X minus, 1 = Y
 * minus, 2 = Y plus, 3 = X plus; another direction is refused with
 * ZORVEX_ERROR and nothing sent. Most cameras switch the line on, wait out
 * the pulse and switch it off: the call blocks for the whole pulse. Type 60
 * (ZRVK50) hands the camera the pulse in steps of 10 ms, at most 2550 ms
 * (a longer one is held to that), and returns without waiting for it. */
ZORVEX_API uint32_t ControlZORVEXGuide(zorvex_handle* handle, uint32_t direction, uint16_t duration);
/* `status` receives 1 byte: the character of the slot the wheel stands at.
 * An order (SendOrder2ZORVEXCFW, one character, or CONTROL_CFWORDER) names a
 * slot by that character and is answered once sent, before the wheel moves:
 * poll GetZORVEXCFWStatus (or GetZORVEXParam of CONTROL_CFWORDER) until it
 * reads the slot ordered. Before the first order it reads the slot the wheel
 * stands at. The CCD cameras name their slots '0' to one below the slot
 * count (CONTROL_CFWSLOTSNUM), GetZORVEXParamMinMaxStep of CONTROL_CFWORDER
 * gives them, another order is refused with nothing sent, and while the
 * wheel moves the status reads another character. The wheels of the USB 3
 * and PCIe cameras name them '1' to the slot count, and while the wheel
 * moves the status reads the slot of the order before the last ('0' during
 * the first move). */
ZORVEX_API uint32_t GetZORVEXCFWStatus(zorvex_handle* handle, char* status);
ZORVEX_API uint32_t IsZORVEXCFWPlugged(zorvex_handle* handle);
ZORVEX_API uint32_t SendOrder2ZORVEXCFW(zorvex_handle* handle, char* order, uint32_t length);
/* The sensor: chip width and height in millimetres, the whole image in
 * (unbinned) pixels (the image of the stream mode of the last InitZORVEX:
 * see SetZORVEXResolution), the pixel width and height in micrometres, and
 * the bits per sample of the next frame in the stream mode in force (8 or
 * 16; CONTROL_BITSMODE reads the same): a mode change can change it, on the
 * USB 3 and large cooled cameras (until the program sets a depth, which then
 * holds in every mode, each mode's own: mostly 16 for single frames and 8 for
 * live video) and on the USB2 cameras whose guide 16-bit state
 * widens single frames to 16 bits (the 2048 x 1536 ZRVG2T_C delivers all its
 * single frames so, whatever depth is set). */
ZORVEX_API uint32_t GetZORVEXChipInfo(zorvex_handle* handle, double* chipw, double* chiph, uint32_t* imagew,
                                      uint32_t* imageh, double* pixelw, double* pixelh, uint32_t* bpp);
/* The light-sensitive part of what the camera delivers in the stream mode in
 * force: start and size in pixels of the binned image. On a camera whose
 * readout carries margins (overscan columns, dark rows: most CCD cameras and
 * the large cooled ones; GetZORVEXOverScanArea gives the overscan) it is the
 * image without them, fixed by the bin mode whatever the region. On every
 * other camera (the cooled ZRVK48 and ZRVK88, types 4071 and 4072, among
 * them: their readout has no margins) it is the region delivered, of the
 * size the frame calls report; after a bin change with no new region, the
 * region the bin change left in force (see SetZORVEXResolution). */
ZORVEX_API uint32_t GetZORVEXEffectiveArea(zorvex_handle* handle, uint32_t* startx, uint32_t* starty,
                                           uint32_t* sizex, uint32_t* sizey);
ZORVEX_API uint32_t GetZORVEXOverScanArea(zorvex_handle* handle, uint32_t* startx, uint32_t* starty,
                                          uint32_t* sizex, uint32_t* sizey);
/* A focus strip in place of the region until the next bin mode or region;
 * ZORVEX_ERROR, changing nothing, on the cameras that read only their whole
 * picture (ZRVK27, ZRVK47AD). */
ZORVEX_API uint32_t SetZORVEXFocusSetting(zorvex_handle* handle, uint32_t x, uint32_t y);
ZORVEX_API uint32_t SetZORVEXInterCamSerialParam(zorvex_handle* handle, uint32_t option);
ZORVEX_API uint32_t ZORVEXInterCamSerialTX(zorvex_handle* handle, char* buffer, uint32_t length);
/* The number of bytes received (at most 510); `buffer` holds 511 bytes: the data and a 0. */
ZORVEX_API uint32_t ZORVEXInterCamSerialRX(zorvex_handle* handle, char* buffer);
ZORVEX_API uint32_t ZORVEXInterCamOledOnOff(zorvex_handle* handle, uint8_t on);
ZORVEX_API uint32_t SetZORVEXInterCamOledBrightness(zorvex_handle* handle, uint8_t brightness);
ZORVEX_API uint32_t SendFourLine2ZORVEXInterCamOled(zorvex_handle* handle, char* line1, char* line2, char* line3,
                                                    char* line4);
ZORVEX_API uint32_t SendTwoLine2ZORVEXInterCamOled(zorvex_handle* handle, char* line1, char* line2);
ZORVEX_API uint32_t SendOneLine2ZORVEXInterCamOled(zorvex_handle* handle, char* line);
/* `status` receives 64 bytes: the camera's status block. */
ZORVEX_API uint32_t GetZORVEXCameraStatus(zorvex_handle* handle, uint8_t* status);
ZORVEX_API uint32_t GetZORVEXShutterStatus(zorvex_handle* handle);
ZORVEX_API uint32_t ControlZORVEXShutter(zorvex_handle* handle, uint8_t state);
ZORVEX_API uint32_t GetZORVEXHumidity(zorvex_handle* handle, double* humidity);
ZORVEX_API uint32_t GetZORVEXPressure(zorvex_handle* handle, double* pressure);
ZORVEX_API uint32_t ZORVEXI2CTwoWrite(zorvex_handle* handle, uint16_t reg, uint16_t value);
/* The register's value. */
ZORVEX_API uint16_t ZORVEXI2CTwoRead(zorvex_handle* handle, uint16_t reg);
ZORVEX_API uint32_t ZORVEXI2C_Write(zorvex_handle* handle, uint8_t address, uint16_t value, uint16_t index,
                                    uint8_t* data, uint16_t length);
ZORVEX_API uint16_t ZORVEXI2C_Read(zorvex_handle* handle, uint8_t address, uint16_t value, uint16_t index,
                                   uint8_t* data, uint16_t length);
/* Percent of the frame read so far; 0.0 for a missing, lost or closed camera. */
ZORVEX_API double GetZORVEXReadingProgress(zorvex_handle* handle);
ZORVEX_API uint16_t TestZORVEXPIDParas(zorvex_handle* handle, double p, double i, double d);
ZORVEX_API uint16_t SetZORVEXTrigerFunction(zorvex_handle* handle, uint8_t on);
/* The low 16 bits of the camera type code the camera was built for: a PCIe
 * camera's code (vendor id << 16 | product id) does not fit, 0x66184043
 * reads 16451. Tell such cameras by the model part of their id
 * (GetZORVEXModel). */
ZORVEX_API uint16_t GetZORVEXType(zorvex_handle* handle);
ZORVEX_API uint16_t SetZORVEXDebayerOnOff(zorvex_handle* handle, uint8_t on);
ZORVEX_API uint16_t SetZORVEXFineTone(zorvex_handle* handle, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
/* Raw vendor requests: at most 65535 bytes of data. */
ZORVEX_API uint16_t ZORVEXVendRequestWrite(zorvex_handle* handle, uint8_t request, uint16_t value, uint16_t index,
                                           uint32_t length, uint8_t* data);
ZORVEX_API uint16_t ZORVEXVendRequestRead(zorvex_handle* handle, uint8_t request, uint16_t value, uint16_t index,
                                          uint32_t length, uint8_t* data);
ZORVEX_API uint16_t GetZORVEXNumberOfReadModes(zorvex_handle* handle, uint32_t* count);
ZORVEX_API uint16_t GetZORVEXReadModeResolution(zorvex_handle* handle, uint32_t mode, uint32_t* width,
                                                uint32_t* height);
/* `name` receives at most 32 bytes: the mode's name and its terminating 0. */
ZORVEX_API uint16_t GetZORVEXReadModeName(zorvex_handle* handle, uint32_t mode, char* name);
ZORVEX_API uint16_t SetZORVEXReadMode(zorvex_handle* handle, uint32_t mode);
ZORVEX_API uint16_t GetZORVEXReadMode(zorvex_handle* handle, uint32_t* mode);
/* Sets both ends; answers the second's result. */
ZORVEX_API uint32_t SetZORVEXBurstModeStartEnd(zorvex_handle* handle, uint16_t start, uint16_t end);
ZORVEX_API uint32_t EnableZORVEXBurstCountFun(zorvex_handle* handle, uint8_t on);
ZORVEX_API uint32_t EnableZORVEXBurstMode(zorvex_handle* handle, uint8_t on);
ZORVEX_API uint32_t ResetZORVEXFrameCounter(zorvex_handle* handle);
ZORVEX_API uint32_t SetZORVEXBurstIDLE(zorvex_handle* handle);
ZORVEX_API uint32_t ReleaseZORVEXBurstIDLE(zorvex_handle* handle);
ZORVEX_API uint32_t SetZORVEXBurstModePatchNumber(zorvex_handle* handle, uint32_t value);
ZORVEX_API uint32_t SetZORVEXEnableLiveModeAntiRBI(zorvex_handle* handle, uint32_t value);
ZORVEX_API uint32_t SetZORVEXWriteFPGA(zorvex_handle* handle, uint8_t fpga, uint8_t reg, uint8_t value);
ZORVEX_API uint32_t SetZORVEXWriteCMOS(zorvex_handle* handle, uint8_t sensor, uint16_t reg, uint16_t value);
ZORVEX_API uint32_t SetZORVEXAdvancedCommand(zorvex_handle* handle, uint32_t command, uint64_t a, uint64_t b,
                                             uint64_t c);
ZORVEX_API uint32_t EnableZORVEXImageOSD(zorvex_handle* handle, uint32_t on);
/* Display conversions; nothing happens for a missing, lost or closed camera.
 * HistInfo192x130 reads width x height 16-bit samples and writes a 192 x 130
 * blue-green-red picture (74880 bytes) to out. */
ZORVEX_API void Bits16ToBits8(zorvex_handle* handle, uint16_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                              uint16_t black, uint16_t white);
ZORVEX_API void HistInfo192x130(zorvex_handle* handle, uint32_t width, uint32_t height, uint8_t* frame,
                                uint8_t* out);
/* GPS settings, sent as vendor requests (results as ZORVEXVendRequestWrite).
 * SetZORVEXGPSPOSA and SetZORVEXGPSPOSB do nothing unless isslave is 0 or 1. */
ZORVEX_API uint16_t SetZORVEXGPSVCOXFreq(zorvex_handle* handle, uint16_t freq);
ZORVEX_API uint16_t SetZORVEXGPSLedCalMode(zorvex_handle* handle, uint8_t mode);
ZORVEX_API uint16_t SetZORVEXGPSLedCal(zorvex_handle* handle, uint32_t position, uint8_t width);
ZORVEX_API void SetZORVEXGPSPOSA(zorvex_handle* handle, uint8_t isslave, uint32_t position, uint8_t width);
ZORVEX_API void SetZORVEXGPSPOSB(zorvex_handle* handle, uint8_t isslave, uint32_t position, uint8_t width);
ZORVEX_API uint16_t SetZORVEXGPSMasterSlave(zorvex_handle* handle, uint8_t mode);
ZORVEX_API uint16_t SetZORVEXGPSSlaveModeParameter(zorvex_handle* handle, uint32_t t1, uint32_t t2, uint32_t t3,
                                                   uint32_t t4, uint32_t exposure);
/* A synchronous bulk read from a CyUSB camera's endpoint: the number of
 * bytes read, 0 for other cameras, a missing endpoint or a null handle. */
ZORVEX_API uint32_t ZORVEXReadUSB_SYNC(zorvex_handle* handle, uint8_t endpoint, uint32_t length, uint8_t* data,
                                       uint32_t timeout);
/* Kept for older programs; they do nothing. The first three answer
 * ZORVEX_ERROR, ZORVEXLibusbBulkTransfer answers 0. */
ZORVEX_API uint32_t OSXInitZORVEXFirmware(const char* path);
ZORVEX_API uint32_t OSXInitZORVEXFirmwareArray(const uint8_t* image, uint32_t length);
ZORVEX_API uint32_t SetZORVEXTrigerMode(zorvex_handle* handle, uint32_t mode);
ZORVEX_API void SetZORVEXBufferNumber(zorvex_handle* handle, uint32_t count);
ZORVEX_API uint32_t ZORVEXLibusbBulkTransfer(zorvex_handle* handle, uint8_t endpoint, uint8_t* data,
                                             uint32_t length, int32_t* transferred, uint32_t timeout);

/* PHD2 dither link: one connection, shared by the five functions, to the
 * PHD2 guider's event server on this machine (TCP port 4400 of the loopback
 * address; ZORVEX_PHD2_PORT overrides the port). Results: 0 success, 1
 * failure. Each call waits at most 60 s of real time for the guider's lines. */
ZORVEX_API int32_t Connect2PHD2(void);
/* Ends the connection; a call waiting on it in another thread fails at once. */
ZORVEX_API int32_t DisConnect2PHD2(void);
/* Reads the guider's next event line and writes its event name into event:
 * at most 64 bytes, the name cut to 63 characters and zero-terminated. */
ZORVEX_API int32_t CheckPHD2Status(char* event);
/* Asks the guider to dither and waits for its reply: the reply's value (0),
 * or 1 when the request failed or the guider refused it. A pixel amount that
 * is not finite is refused without a request. */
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

/* Discovery and resources. The usual order: InitZORVEXResource, ScanZORVEX,
 * GetZORVEXId for each camera, work, ReleaseZORVEXResource. In auto-detect
 * mode (SetZORVEXAutoDetectCamera(true) before the first InitZORVEXResource)
 * the first InitZORVEXResource scans at once and a hot-plug thread then
 * reports WinUSB cameras arriving and leaving through the callback.
 *
 * A camera pulled out is lost from when the library notices, which the
 * capture calls do: ExpZORVEXSingleFrame and BeginZORVEXLive at once (they
 * answer ZORVEX_ERROR), a GetZORVEXSingleFrame waiting for its frame within
 * about a second of the library's clock (it answers ZORVEX_ERROR), and the
 * next GetZORVEXLiveFrame; no frame call delivers a frame after the pull,
 * not even one sent before it. A lost camera's calls answer as the lost
 * camera's answer of each function says (ZORVEX_ERROR for most), and
 * StopZORVEXLive (0), the cancels and CloseZORVEX still end what runs.
 * Close it with CloseZORVEX; once it is plugged in again, ScanZORVEX finds
 * it anew (in auto-detect mode the hot-plug thread brings back an older
 * model on its own WinUSB driver by itself within a few seconds), under the
 * same id, and OpenZORVEX opens it; no ReleaseZORVEXResource is needed.
 * PCIe cards are looked for by InitZORVEXResource alone (in auto-detect mode
 * by the first one only): a scan finds the cameras of the cards listed then,
 * and a card added later is found after ReleaseZORVEXResource and
 * InitZORVEXResource in the default mode. */
#define CAMERA_LOSE 10001   /* record status: free or lost; hot-plug removal event */
#define CAMERA_ONLINE 10002 /* record status: open or arrived; hot-plug arrival event */
ZORVEX_API void SetZORVEXAutoDetectCamera(bool on);
/* ZORVEX_ERROR when a library thread cannot be started. */
ZORVEX_API uint32_t InitZORVEXResource(void);
/* The number of cameras in the table, at most 8: the table holds 8 cameras
 * and a scan leaves further ones out. In the default mode a scan adds the
 * cameras plugged since the last one and keeps those found before, except a
 * camera that was pulled out and is closed, which it drops. In auto-detect
 * mode a scan adds the PCIe cameras and does the same for the cameras on the
 * CyUSB driver; the hot-plug thread looks after the older models. A camera
 * whose id carries no serial (the id ends with its '-': the older models on
 * their own drivers, and types 892, 898, 1001, 2001 and 9009) is found once
 * per model: a second camera of the same model is not listed. */
ZORVEX_API uint32_t ScanZORVEX(void);
/* Writes the id of the first camera at or after `index` into `id`, which must
 * hold 32 bytes; ZORVEX_ERROR when there is none. */
ZORVEX_API uint32_t GetZORVEXId(int32_t index, char* id);
/* ZORVEX_ERROR, releasing nothing, while a camera is still open, and when
 * called from a callback on a library worker thread. */
ZORVEX_API uint32_t ReleaseZORVEXResource(void);
/* For the end of the program: ends the library's worker and hot-plug
 * threads for good and closes every camera still open, which stops its live
 * video, its exposure and the threads that read from it; it returns once
 * they have ended (each wait is bounded). Close every camera before the
 * process ends; the library does the same as ZORVEXQuit when the process
 * ends (or the library is unloaded) with a camera still open, whichever
 * thread calls exit: a read waiting on another thread then answers
 * ZORVEX_ERROR, and inside a callback on a library thread, where a camera
 * cannot be closed, it stops each camera's live video, exposure and reads.
 * A call on a camera made once the process is ending finds none. From a
 * callback on a library thread ZORVEXQuit only ends those threads. */
ZORVEX_API void ZORVEXQuit(void);

/* PCIe FPGA channels: direct access to one card's channel driver. */
typedef struct zorvex_fpga_info {
    int32_t num_fpgas;
    int32_t id[5];
    int32_t channels[5];
    char name[5][16];
    int32_t vid[5];
    int32_t did[5];
} zorvex_fpga_info;
/* 0, or the system error of the listing. */
ZORVEX_API int ZORVEX_fpga_list(zorvex_fpga_info* info);
/* Opens card `id` for the calls below, closing the card opened before;
 * ZORVEX_ERROR when the card cannot be opened. */
ZORVEX_API uint32_t ZORVEX_fpga_open(uint32_t id);
ZORVEX_API void ZORVEX_fpga_close(void);
ZORVEX_API void ZORVEX_fpga_reset(void);
/* Words sent or received (32-bit words); 0 without an open card. */
ZORVEX_API uint32_t ZORVEX_fpga_send(uint32_t channel, const void* data, uint32_t words, uint32_t destinationOffset,
                                     uint32_t last, uint64_t timeoutMs);
ZORVEX_API uint32_t ZORVEX_fpga_recv(uint32_t channel, void* data, uint32_t words, uint64_t timeoutMs);

/* Callbacks and events. One callback receives every event; it runs on the
 * library's threads or the caller's and must return quickly. The frame and
 * control-table events run on the library's worker threads: there
 * CloseZORVEX and ReleaseZORVEXResource answer ZORVEX_ERROR at once and do
 * nothing (call them from the program's own threads); StopZORVEXLive and
 * the cancel calls may be made there. */
typedef uint32_t (*ZORVEXCallBack)(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr);
#define ZORVEX_EVENT_SCANFINISHED 9501u     /* param: 8 x 64-byte id list; ptr: the camera count */
#define ZORVEX_EVENT_LIVEFRAME 9503u        /* param: ZORVEX_LIVEFRAME_READY or ZORVEX_LIVE_STOPPED */
#define ZORVEX_EVENT_SINGLEFRAME 9504u      /* param: ZORVEX_SINGLEFRAME_OK, _FAILED or _TIMEOUT */
#define ZORVEX_EVENT_CONTROLAVAILABLE 9505u /* param: the 61 availability bytes of the camera just opened */
#define ZORVEX_EVENT_CONTROLRANGES 9506u    /* param: its 61 control ranges */
#define ZORVEX_EVENT_NOCAMERA 9509u         /* a request reached a record without a camera */
#define ZORVEX_LIVEFRAME_READY 10004u
#define ZORVEX_LIVE_STOPPED 10005u
#define ZORVEX_SINGLEFRAME_FAILED 10011u
#define ZORVEX_SINGLEFRAME_OK 10012u
#define ZORVEX_SINGLEFRAME_TIMEOUT 10014u
/* Hot-plug: CAMERA_ONLINE with a null handle, param the address of the new
 * camera's id and ptr 1; CAMERA_LOSE with the camera's handle and param the
 * address of its id. */
/* Mode 2 (0 is taken as 2): frame calls wait for their frame; any other
 * mode: they return at once and the frames arrive as events. ZORVEX_ERROR
 * for a null function, which changes nothing. */
ZORVEX_API uint32_t SetZORVEXCallBack(ZORVEXCallBack fn, int32_t mode);
/* Calls the callback with these arguments and returns its result;
 * ZORVEX_ERROR when none is registered. */
ZORVEX_API uint32_t SendZORVEXMessage(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr);

/* ---- Open, controls and capture ----
 *
 * The order of calls is the plain flow at the top of this file. A frame
 * call writes width, height, bits per sample (8 or 16, little-endian
 * samples) and channels (1, or 3 in blue-green-red order for a debayered
 * colour frame) and answers 0 when a frame was delivered into the buffer. */

/* Control ids of IsZORVEXControlAvailable, SetZORVEXParam, GetZORVEXParam and
 * GetZORVEXParamMinMaxStep. Ids 11, 27, 28, 30, 33, 45-47, 53, 54 and 61 have
 * no name and no behaviour. The availability of CAM_BAYERTYPE on a colour
 * camera is its Bayer pattern code 1..4: the colours of the image's top-left
 * 2 x 2 cell, first row then second, 1 = GBRG, 2 = GRBG, 3 = BGGR,
 * 4 = RGGB (a region that starts on an odd column or row shifts the pattern;
 * a binned frame has none); any other answer means a mono camera.
 * Gain and offset (the black level) are in the camera's own steps, no
 * physical unit: GetZORVEXParamMinMaxStep gives the range. Temperatures are
 * in degrees C (ControlZORVEXTemp tells which control to read).
 * Depth: CONTROL_BITSMODE is the bits per sample of the next frame, 8 or 16
 * (set it with SetZORVEXBitsMode or SetZORVEXParam; GetZORVEXChipInfo tells
 * when the stream mode changes it); CAM_BITS8 and CAM_BITS16 say which of the
 * two the camera offers; CONTROL_OUTPUTBITS, offered by every camera, reads
 * how many bits of each sample of that frame carry data, at the top of the
 * sample, the bits below them 0 (12 for a 12-bit converter in 16-bit
 * samples; 8 in a 16-bit frame widened from 8-bit samples).
 * Speed: the USB 2 cameras read CONTROL_SPEED back as set, and live video
 * takes it; single frames of types 3001-3003, 3009, 3010, 3013 and 3015
 * are read at speed 0 and 16-bit frames of types 3002, 3003 and 3008-3013
 * at speed 1 at most, whatever speed is set. Type 3016 runs at speed 0 and
 * with a USB traffic of 100 in live video, 0 for single frames: the range
 * of each is that one value.
 * Frame memory: setting CONTROL_DDR switches the DDR on (1) or off (0), but
 * it does not read the switch back: it reads the DDR fill level the camera
 * reports now in live video, and 0 for single frames. CONTROL_DDRBUFFERCAP
 * reads the DDR fill level: the last one a frame read took and, on the large
 * cooled cameras in live video, the level now.
 * These take no value through SetZORVEXParam: the
 * readings CONTROL_COOLTEMP, CONTROL_COOLPWM, CAM_SENSORTEMP,
 * CONTROL_CFWSLOTSNUM (the wheel's slot count; the wheel moves by
 * CONTROL_CFWORDER or SendOrder2ZORVEXCFW), CONTROL_DDRBUFFERCAP,
 * CONTROL_DDRLIMIT, CONTROL_OUTPUTBITS, CONTROL_VALUE56, CAM_HUMIDITY and
 * CAM_PRESSURE (GetZORVEXParam reads them); what other exports drive:
 * CONTROL_ST4PORT (ControlZORVEXGuide), CAM_SHUTTER (ControlZORVEXShutter),
 * CAM_TRIGERFUNCTION (SetZORVEXTrigerFunction), CAM_FINETONE
 * (SetZORVEXFineTone), CAM_BIN1X1MODE..CAM_BIN4X4MODE (SetZORVEXBinMode),
 * CAM_BITS8 and CAM_BITS16 (SetZORVEXBitsMode), CAM_SINGLEFRAME
 * (ExpZORVEXSingleFrame) and CAM_LIVEFRAME (BeginZORVEXLive); and the
 * availability flags CAM_BAYERTYPE, CAM_ISCOLOR, CAM_FEATURE31 and
 * CAM_FEATURE60. Of them, CONTROL_COOLTEMP, CONTROL_COOLPWM and
 * CONTROL_CFWSLOTSNUM have the range they read in where the camera gives
 * one (GetZORVEXParamMinMaxStep; on types 890, 899-903, 906, 907, 916 and
 * 930: -50..50 C by 0.5, 0..255 and 0..9); the others have none.
 * CONTROL_VCAM, offered by the CyUSB cameras only, takes 1 (on) and 0
 * (off). */
typedef enum CONTROL_ID {
    CONTROL_BRIGHTNESS = 0,
    CONTROL_CONTRAST = 1,
    CONTROL_WBRED = 2,
    CONTROL_WBBLUE = 3,
    CONTROL_WBGREEN = 4,
    CONTROL_GAMMA = 5,
    CONTROL_GAIN = 6,
    CONTROL_OFFSET = 7,
    CONTROL_EXPOSETIME = 8, /* microseconds */
    CONTROL_SPEED = 9,
    CONTROL_BITSMODE = 10,
    CONTROL_USBTRAFFIC = 12,
    CONTROL_DEROWNOISE = 13,
    CONTROL_COOLTEMP = 14,
    CONTROL_COOLPWM = 15,
    CONTROL_COOLPWMSET = 16,
    CONTROL_CFWORDER = 17,
    CONTROL_COOLER = 18,
    CONTROL_ST4PORT = 19,
    CAM_BAYERTYPE = 20,
    CAM_BIN1X1MODE = 21,
    CAM_BIN2X2MODE = 22,
    CAM_BIN3X3MODE = 23,
    CAM_BIN4X4MODE = 24,
    CAM_SHUTTER = 25,
    CAM_TRIGERFUNCTION = 26,
    CAM_FINETONE = 29,
    CAM_FEATURE31 = 31,
    CAM_SENSORTEMP = 32,
    CAM_BITS8 = 34,
    CAM_BITS16 = 35,
    CAM_GPSON = 36,
    CAM_IGNOREOVERSCANAREA = 37,
    CONTROL_AUTOWHITEBALANCE = 38,
    CONTROL_AECAGC = 39, /* 0 off; 1..9 choose metering (m-1)/3 and mode (m-1)%3: exposure, gain, measure only */
    CONTROL_FOCUSCANDY = 40,
    CONTROL_AMPV = 41,
    CONTROL_VCAM = 42,
    CONTROL_VIEWMODE = 43,
    CONTROL_CFWSLOTSNUM = 44,
    CONTROL_DDR = 48, /* large cooled 4069-4072, 4078, 4079: reads 0 in either mode; 4054: the level in bytes */
    CONTROL_LPMODE = 49,
    CONTROL_GUIDEMODE = 50,
    CONTROL_DDRBUFFERCAP = 51,
    CONTROL_DDRLIMIT = 52,
    CONTROL_OUTPUTBITS = 55,
    CONTROL_VALUE56 = 56,
    CAM_SINGLEFRAME = 57,
    CAM_LIVEFRAME = 58,
    CAM_ISCOLOR = 59,
    CAM_FEATURE60 = 60,
    CAM_HUMIDITY = 62,
    CAM_PRESSURE = 63
} CONTROL_ID;

/* Number of control ids probed at open (0..60) and reported after it. */
#define ZORVEX_CONTROL_PROBE_COUNT 61u
/* GetZORVEXParam's answer for an unsupported control or a closed camera. */
#define ZORVEX_PARAM_UNSUPPORTED 4294967295.0
/* Bytes GetZORVEXId and GetZORVEXModel may write. */
#define ZORVEX_ID_LENGTH 32u
/* Default limit of a single-frame read, in milliseconds. */
#define ZORVEX_SINGLEFRAME_TIMEOUT_DEFAULT 60000u

/* SetZORVEXStreamMode. */
#define ZORVEX_STREAM_SINGLE 0u
#define ZORVEX_STREAM_LIVE 1u

/* Model part of an id (before its last '-'); `model` must hold 32 bytes.
 * ZORVEX_ERROR for an id without '-' or a model that would not fit. */
ZORVEX_API uint32_t GetZORVEXModel(const char* id, char* model);
/* Opens the camera with this id; null when none answers. Opening an open
 * camera returns its handle and changes nothing. Set the stream mode now
 * when the camera is to run live video. */
ZORVEX_API zorvex_handle* OpenZORVEX(const char* id);
/* Returns once no library thread writes into a buffer of the camera's
 * asynchronous requests any more; ZORVEX_ERROR from a callback on a library
 * worker thread. A start another thread makes meanwhile (ExpZORVEXSingleFrame,
 * BeginZORVEXLive) either comes first, and the close ends what it started,
 * or answers ZORVEX_ERROR and starts nothing on the closed camera (an
 * InitZORVEX then answers 0 and does nothing, as on any closed camera). */
ZORVEX_API uint32_t CloseZORVEX(zorvex_handle* handle);
/* Allocates the frame buffers and programs the camera in the stream mode set
 * before (single frames unless ZORVEX_STREAM_LIVE was set). ZORVEX_ERROR
 * when the host cannot give the buffers now: its available memory and free
 * swap, and a memory limit the process runs under less its use, cannot
 * hold them beside the frame memory the library holds (the camera is
 * programmed all the same; the starts ask for them again and answer
 * ZORVEX_ERROR while they cannot be had). That mode's
 * image is the one GetZORVEXChipInfo reports and regions are given in until
 * the next InitZORVEX, whatever the stream mode meanwhile. Call it again
 * after a change of stream mode; depth, bin and region are set after it.
 * Before the first init after a scan only the pixel size and whether a
 * cooler is offered hold: the image and chip size, the depth, the colour
 * (CAM_ISCOLOR, CAM_BAYERTYPE) and the exposure may read otherwise.
 * What an init keeps. A camera a scan found starts at its whole image, bin
 * 1. An init keeps the exposure, gain and offset, but that types 4062,
 * 4063, 4069, 4070, 4078, 4079 and the PCIe 1712899587, initialised for
 * single frames, set a 5 s exposure, and types 3010, 4041, 4043, 4048,
 * 4051, 4053, 4068 and 4074 set their gain and offset anew. The bin mode and
 * the region:
 *   - the USB 2 cameras (types 3001 to 3016) and ZRVG3GK30M (4036) go back
 *     to their whole image at bin 1;
 *   - the USB 3 cameras (types 4001 to 4053, 4068, 4074 and 4076), the
 *     ZRVK93 cameras (4056, 4073 and the PCIe 1712865347) and the streamed
 *     CCD cameras (890, 899 to 903, 906, 907, 916 and 930) keep the bin and
 *     the size of the region last set, moved to 0, 0; the generic camera
 *     (4046) takes that size in unbinned pixels as binned ones, so at bin 2
 *     each init doubles it;
 *   - but types 4041, 4043, 4048, 4051, 4053, 4068 and 4074, and the other
 *     cameras, keep the bin and take their whole image at it.
 * A close keeps all of this for the camera's next open (the library holds
 * the camera until ReleaseZORVEXResource), but ZRVK27 (361), whose close
 * sets a 2 ms exposure.
 * 0 when the camera took it; ZORVEX_ERROR when a write of it failed (see
 * "Writes the camera does not take"): call it again before exposing. */
ZORVEX_API uint32_t InitZORVEX(zorvex_handle* handle);

/* 0 when the control is available (a Bayer code for CAM_BAYERTYPE). */
ZORVEX_API uint32_t IsZORVEXControlAvailable(zorvex_handle* handle, uint32_t controlId);
/* ZORVEX_ERROR, changing nothing, for a control the camera does not offer,
 * a control that takes no value here (see CONTROL_ID), a value outside the
 * range GetZORVEXParamMinMaxStep reports (but the value in force), NaN or an
 * infinity, and a depth the camera does not offer (SetZORVEXBitsMode). The
 * value in force answers 0 and is no change (see "Settings sent again"). */
ZORVEX_API uint32_t SetZORVEXParam(zorvex_handle* handle, uint32_t controlId, double value);
/* 0.0 for a null, unknown or lost camera; ZORVEX_PARAM_UNSUPPORTED for a
 * closed camera or a control without a reading. */
ZORVEX_API double GetZORVEXParam(zorvex_handle* handle, uint32_t controlId);
/* The values SetZORVEXParam takes, or for the readings CONTROL_COOLTEMP,
 * CONTROL_COOLPWM and CONTROL_CFWSLOTSNUM (which it refuses) the values they
 * read in: 0 with all three numbers written (min <= max), or ZORVEX_ERROR,
 * writing nothing, for a control without a range: one the camera gives none
 * for, a camera control it does not offer (IsZORVEXControlAvailable), and
 * every other control that takes no value through SetZORVEXParam. The
 * controls the library carries out on the host (CONTROL_BRIGHTNESS,
 * CONTROL_CONTRAST, CONTROL_GAMMA, CAM_IGNOREOVERSCANAREA,
 * CONTROL_AUTOWHITEBALANCE, CONTROL_AECAGC, CONTROL_FOCUSCANDY,
 * CONTROL_AMPV, CONTROL_VCAM, CONTROL_VIEWMODE, CONTROL_LPMODE) are taken
 * whatever the camera's availability says. Null pointers are skipped. */
ZORVEX_API uint32_t GetZORVEXParamMinMaxStep(zorvex_handle* handle, uint32_t controlId, double* min, double* max,
                                             double* step);
/* The region delivered: its start and size in pixels of the binned image
 * (the whole image at bin n is GetZORVEXChipInfo's size divided by n,
 * rounded down, but where the camera reads its bin mode in a shape of its
 * own: ZRVK27 at 4 x 4 reads 4960 x 560, the size GetZORVEXEffectiveArea
 * gives after SetZORVEXBinMode, and takes only that whole picture), in
 * either stream mode. Set it after the bin: a bin change
 * leaves a region that lies on the new binned image, not necessarily the one
 * asked for. A region off the image is refused and changes nothing. Some
 * cameras round the size (to steps of 4, or to their whole output): the
 * frame calls report the size delivered.
 * The live video of some cameras shows less than their single frames (not
 * the sensor's margins, or not the columns their stream cannot carry).
 * Initialised for single frames, such a camera keeps the image and the
 * region through live video: each live frame is the part of the region that
 * lies on the live image, in whole binned pixels (the frame calls report its
 * size), and single frames are the whole region again. In live mode a region
 * with no pixel on the live image is refused (a change to live mode with one
 * in force takes the whole image instead). A program learns the live image
 * before live video starts from an init in live mode:
 * SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), InitZORVEX(h), and
 * GetZORVEXChipInfo reports the live image, in whose pixels regions (and
 * GetZORVEXEffectiveArea, the part of the light-sensitive area there) are
 * then given in both stream modes. */
ZORVEX_API uint32_t SetZORVEXResolution(zorvex_handle* handle, uint32_t x, uint32_t y, uint32_t xsize,
                                        uint32_t ysize);
/* Bytes of the largest frame the camera delivers: a buffer of this size
 * takes every single and live frame, whatever the settings. */
ZORVEX_API uint32_t GetZORVEXMemLength(zorvex_handle* handle);
/* Bins xbin x ybin pixels into one; the camera offers the modes whose
 * CAM_BIN1X1MODE..CAM_BIN4X4MODE are available, and refuses any other pair
 * (ZORVEX_ERROR, the mode in force stays). Set the region after it. */
/* A binned sample is the sum of the pixels it covers, held at the largest
 * value the frame's samples carry: 255, or in a 16-bit frame the top of the
 * bits CONTROL_OUTPUTBITS reads, the bits below them 0 (65535 for 16, 65532
 * for 14, 65520 for 12; 65280 in the 16-bit USB 2 single frames, whose
 * samples carry 8 bits): the CMOS cameras sum in the library, the CCD
 * cameras in the sensor. At 4x4 most CCD cameras sum 2
 * columns by 4 lines in the sensor and deliver the mean of each two
 * neighbouring sums, half the 4x4 sum. */
ZORVEX_API uint32_t SetZORVEXBinMode(zorvex_handle* handle, uint32_t xbin, uint32_t ybin);
/* Bits per delivered sample, 8 or 16 (CONTROL_BITSMODE). The camera offers
 * 8 and 16 where CAM_BITS8 and CAM_BITS16 are available, and the depths on
 * the grid of CONTROL_BITSMODE's range; any other is refused (ZORVEX_ERROR)
 * and the depth stays. */
ZORVEX_API uint32_t SetZORVEXBitsMode(zorvex_handle* handle, uint32_t bits);
/* ZORVEX_STREAM_SINGLE stops live video, ZORVEX_STREAM_LIVE cancels an
 * exposure; the mode in force (set, or taken by an exposure or live start,
 * since the camera was opened) stops and cancels nothing and is no change.
 * Set it before InitZORVEX: some cameras take the mode only there
 * (see InitZORVEX). The large cooled cameras (USB 3 and PCIe) set up before
 * switch at once, keeping the image of the last init and the region, so
 * that the readings describe the new mode's frames. */
ZORVEX_API uint32_t SetZORVEXStreamMode(zorvex_handle* handle, uint8_t mode);

/* Starts an exposure of CONTROL_EXPOSETIME microseconds. 0 and
 * ZORVEX_READ_DIRECTLY both mean started, and ask the same of the caller:
 * collect the frame with GetZORVEXSingleFrame (ZORVEX_READ_DIRECTLY only
 * tells that the camera needs no further start; on the cameras that stream
 * the frame comes from the running stream). A camera that cannot take a
 * single frame in its stream mode switches or answers ZORVEX_ERROR at once,
 * as it does when the host cannot give the memory of its frame buffers or
 * of the stream the frame comes through.
 * On the cameras that stream (the USB 3 and USB 2 CMOS cameras) the frame
 * is the next one the sensor completes, and after a change of exposure,
 * gain, offset, white balance, depth, speed, region or USB traffic the
 * camera first drops the frames exposed under the old settings: the read
 * waits for a fresh frame, which can take several exposures (a 300 s
 * exposure just after a setting change took 900 s on type 4005). The
 * generic camera (type 4046) is told none of the settings and cannot be told
 * to begin a new frame: its frame is the next one it completes, after a
 * change too, and may have begun before the change.
 * A change answered with success after this call and before its frame is
 * delivered (not one given what is in force, see "Settings sent again")
 * voids the exposure, on every camera: a GetZORVEXSingleFrame
 * waiting for it answers ZORVEX_ERROR at once, and so does one called
 * later for it; no frame of it is delivered, the camera drops it, and the
 * program exposes again (on types 4044 and 4045 that exposure starts up to
 * 2 s after the change: the pause the camera takes after a cancel, which
 * only the start waits out). A change
 * that waits for a read (see the top: the frame's transfer, a CCD camera's
 * read) comes after its frame and voids nothing.
 * The changes: SetZORVEXParam of the exposure, gain, offset, white balance
 * (red, green, blue), speed, depth (CONTROL_BITSMODE), USB traffic, row
 * noise removal, GPS, DDR and guide mode, of the amplifier (CONTROL_AMPV)
 * and the overscan margins (CAM_IGNOREOVERSCANAREA); SetZORVEXResolution,
 * SetZORVEXBinMode, SetZORVEXBitsMode, SetZORVEXFocusSetting,
 * SetZORVEXReadMode, and SetZORVEXStreamMode that switches the mode. None:
 * the cooler and the filter wheel (ControlZORVEXTemp, CONTROL_COOLER,
 * CONTROL_COOLPWMSET, CONTROL_CFWORDER); the picture processing on the host
 * (brightness, contrast, gamma, SetZORVEXDebayerOnOff, the automatic
 * exposure and white balance switches and the library's own steps, the
 * focus measure, view mode, virtual camera and low-power mode); the trigger
 * (SetZORVEXTrigerMode, SetZORVEXTrigerFunction); SetZORVEXFineTone; the
 * display conversions; the burst setters; the register and request writers
 * (SetZORVEXWriteFPGA, SetZORVEXWriteCMOS, SetZORVEXAdvancedCommand, the I2C
 * and vendor requests); SetZORVEXSingleFrameTimeOut. */
ZORVEX_API uint32_t ExpZORVEXSingleFrame(zorvex_handle* handle);
/* Both cancels end the exposure and return once no read writes into the
 * buffer of an asynchronous single-frame request any more; a request not yet
 * served is answered with ZORVEX_SINGLEFRAME_FAILED.
 * CancelZORVEXExposingAndReadout drops the frame: a GetZORVEXSingleFrame
 * waiting in another thread answers ZORVEX_ERROR at once, also on a frame
 * whose transfer is under way. CancelZORVEXExposing does
 * the same on the cameras that stream (USB 3, USB 2, cooled and PCIe) and
 * on CCD types 60, 361, 400 and 9009; the other CCD cameras stop the
 * exposure early and read it out, and the waiting read delivers that
 * shortened frame. On type 2001, which exposes inside the read, it only
 * ends the wait before the read, which then takes a whole exposure.
 * Types 4044 and 4045 pause after a cancel, 1 s after CancelZORVEXExposing
 * and 2 s after CancelZORVEXExposingAndReadout (also the cancel of a voided
 * exposure and of the switch to live mode): the cancel returns without
 * waiting for it, and the next ExpZORVEXSingleFrame, BeginZORVEXLive or
 * InitZORVEX waits for its end before it programs the camera. A cancel with
 * no start since the last one that reached the camera sends the camera
 * nothing and leaves that pause as it is. Setters, readings and cancels
 * wait for no such pause. */
ZORVEX_API uint32_t CancelZORVEXExposing(zorvex_handle* handle);
ZORVEX_API uint32_t CancelZORVEXExposingAndReadout(zorvex_handle* handle);
/* Percent of the exposure still to run, 100 down to 0, counted on the
 * library's clock from ExpZORVEXSingleFrame (exposures from 3 s; 0 for
 * shorter ones). */
ZORVEX_API uint32_t GetZORVEXExposureRemaining(zorvex_handle* handle);
/* Waits for the exposure, then reads until a good frame arrives or the
 * time limit (SetZORVEXSingleFrameTimeOut) passes; it blocks the calling
 * thread meanwhile. In an asynchronous callback mode it only files the
 * request and answers ZORVEX_ERROR; the frame arrives with
 * ZORVEX_EVENT_SINGLEFRAME. `data` holds GetZORVEXMemLength bytes; a null
 * pointer is answered with ZORVEX_ERROR. Type 2001 (ZRVG1) starts its
 * exposure only inside this read, after the library's wait for it: from
 * 3 s on (the exposures the library waits for) a frame takes about twice
 * its exposure.
 * On types 4055, 4056, 4060, 4071, 4072, 4073 and 1712865347 the camera
 * writes its frame number, 32 bits most significant first, over the
 * sensor's first samples: 16-bit (0, 0) and (1, 0), 8-bit (0, 0) to
 * (3, 0); on 4055, 4056, 4073 and 1712865347 its bytes after the first
 * also stand at (512, 0) (8-bit: with (1024, 0) and (1536, 0)). Whole
 * frames, and regions that hold those pixels, show it. */
ZORVEX_API uint32_t GetZORVEXSingleFrame(zorvex_handle* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                         uint32_t* channels, uint8_t* data);
/* Limit of a single-frame read's wait for its frame, in milliseconds of the
 * library's clock, counted from the end of the exposure and moved on by a
 * frame the camera drops; 0 = ZORVEX_SINGLEFRAME_TIMEOUT_DEFAULT. A camera
 * set up for an external trigger waits without a limit until one is set. */
ZORVEX_API uint32_t SetZORVEXSingleFrameTimeOut(zorvex_handle* handle, uint32_t ms);
/* Starts live video (CAM_LIVEFRAME available), with ZORVEX_STREAM_LIVE set
 * before InitZORVEX; a camera that cannot serve it in its stream mode
 * switches or answers ZORVEX_ERROR at once, as it does when the host cannot
 * give the memory of its frame buffers or of its stream. */
ZORVEX_API uint32_t BeginZORVEXLive(zorvex_handle* handle);
/* The next live frame, into `data` of GetZORVEXMemLength bytes. Three kinds
 * of answer: 0, a new frame in the buffer; ZORVEX_ERROR, no new frame (none
 * has arrived yet, or the camera failed, is lost or runs no live video);
 * any other value, the byte count of a frame the camera read and dropped
 * (the first frames after a setting change), with nothing new in the
 * buffer. The large cooled cameras (USB 3 and PCIe) drop none: a live start,
 * or the first read after a setting changed, empties what the camera and the
 * reader held, and the first frame that comes was exposed after it. A read
 * called after a setter answered 0 (on any thread, any change: see
 * ExpZORVEXSingleFrame) never delivers a frame exposed before that call (the
 * generic camera, type 4046, none that came in before it: the frame the
 * camera was making then comes next, see ExpZORVEXSingleFrame; a setting
 * sent again as it is in force changes nothing: the frames in flight come
 * as they would),
 * and nor does one under way that a setter's answer overtakes: the read
 * takes its frame under the lock the setters change the camera under, and
 * looks again for a change once it has let the lock go. Only a setter that
 * answers as the read returns, after that look, leaves the read its frame
 * of the settings before; a program that needs the order makes the calls
 * in it. A read that drops its frame, or finds the camera pulled, answers
 * ZORVEX_ERROR and may leave the dropped frame's bytes in the buffer: only
 * an answer of 0 says the buffer holds a frame. On the cameras that stream (USB 3, USB 2 CMOS, cooled and PCIe)
 * it does not wait: call it again, with a short pause, until it answers 0;
 * a CCD camera with live video reads its frame within the call. In an
 * asynchronous callback mode it answers ZORVEX_ERROR and every frame then
 * arrives with ZORVEX_EVENT_LIVEFRAME until StopZORVEXLive. A null pointer
 * is answered with ZORVEX_ERROR. */
ZORVEX_API uint32_t GetZORVEXLiveFrame(zorvex_handle* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                       uint32_t* channels, uint8_t* data);
/* Returns once no library thread writes into the asynchronous stream's
 * buffer any more; ZORVEX_LIVE_STOPPED is the stream's last event. */
ZORVEX_API uint32_t StopZORVEXLive(zorvex_handle* handle);

/* SetZORVEXCallBack's synchronous mode. */
#define ZORVEX_CALLBACK_SYNC 2

/* What the frame events point at: the request block after the read. */
typedef struct ZORVEXAsyncBlock {
    void* handle;
    uint8_t* data;
    uint32_t width;
    uint32_t height;
    uint32_t bpp;
    uint32_t channels;
} ZORVEXAsyncBlock;

/* One entry of the ranges event. */
typedef struct ZORVEXControlRange {
    char* id;
    double min;
    double max;
    double step;
} ZORVEXControlRange;

#ifdef __cplusplus
}
#endif

#endif
