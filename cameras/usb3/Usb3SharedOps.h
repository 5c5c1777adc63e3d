// Operation bodies that several USB3 sensor bases and cooled camera classes
// share: each class's virtual operation forwards to one of these.
#pragma once

#include <array>
#include <cstdint>

class ZRVBASE;
class ZRVG3BASE;
struct UsbStreamReader;

namespace usb3shared {

// Raw FPGA register write: FPGA 0 is the main register set (0xB9), 1 the
// second set (0xBD); 0 whatever the camera answered. Any other FPGA sends
// nothing and fails.
uint32_t SetWriteFPGA(ZRVG3BASE& camera, void* handle, uint8_t fpga, uint8_t reg, uint8_t value);

// FPGA version: index 0 reads FPGA registers 200..203 into out[0..3]; any
// other index writes four zeros and fails.
uint32_t GetFPGAVersion(ZRVG3BASE& camera, void* handle, uint8_t fpgaIndex, uint8_t* out);

// Raw sensor register write: one 0xB8 request, wValue the address's high
// byte, wIndex the address, the value's low byte as data. The sensor number
// is not used.
uint32_t SetWriteCMOS(ZRVG3BASE& camera, void* handle, uint8_t sensor, uint16_t reg, uint16_t value);

// Stores the stream mode byte as given; the next region set-up applies it.
uint32_t SetStreamMode(ZRVBASE& camera, uint8_t mode);

// The firmware's long-exposure block (request 0xF0): the frame count
// v = VMAX - 1024 and a second number (this constant unless a class keeps
// its own), each as two big-endian 16-bit halves, low half first.
constexpr uint32_t LONG_EXPOSURE_COUNT = 4096;
std::array<uint8_t, 8> LongExposureBlock(uint32_t vmax, uint32_t count = LONG_EXPOSURE_COUNT);

// The focus window of the cooled sensor bases: 728 x 512 unbinned, no
// overscan area.
constexpr uint32_t FOCUS_WIDTH = 728, FOCUS_HEIGHT = 512;
void FocusWindow(ZRVBASE& camera);

// A setting's integer part (toward zero) as the sensor registers take it;
// values beyond 32 bits are held at the ends and what is not a number is 0.
int32_t Truncate(double value);
inline uint32_t TruncateUnsigned(double value) { return static_cast<uint32_t>(Truncate(value)); }

// A region [start, start + size) inside [0, limit), without wrap-around.
inline bool Fits(uint32_t start, uint32_t size, uint32_t limit) { return uint64_t(start) + size <= limit; }

// Optional out-parameters and in-values: a null pointer is skipped or reads 0.
inline void Put(uint32_t* destination, uint32_t value) {
    if (destination != nullptr) *destination = value;
}
inline uint32_t ValueOf(const uint32_t* p) { return p != nullptr ? *p : 0; }

// The stream reader of a camera on the CyUSB transport, else null.
UsbStreamReader* CyusbReader(void* handle);

}  // namespace usb3shared
