// The root of every camera class: the transport of one camera, its endpoint
// numbers, the lock that serialises its USB transfers, the CCD register
// blocks, and the non-virtual I/O methods every camera class talks through.
// Every I/O method takes the camera handle: the CCyUSBDevice (usbtype 1), the
// WinUSB interface handle (2) or the ZRVPCIEHANDLE (5).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CCyUSBDevice;

// The failure answer of the I/O methods, and of the camera classes built on them.
constexpr uint32_t ZRVCAM_FAILED = 0xFFFFFFFFu;

struct CcdRegisterBlock {
    uint8_t Gain = 0;
    uint8_t Offset = 0;
    uint32_t Exptime = 0;  // milliseconds
    uint8_t HBIN = 0;
    uint8_t VBIN = 0;
    uint16_t LineSize = 0;
    uint16_t VericalSize = 0;
    uint16_t SKIP_TOP = 0;
    uint16_t SKIP_BOTTOM = 0;
    uint16_t Word18 = 0;
    uint16_t Word20 = 0;
    uint8_t Byte22 = 0;
    uint8_t FrameModeFlag = 0;
    uint8_t Speed = 0;
    uint8_t Bytes25To29[5] = {};
    uint8_t Const30 = 0;
    uint16_t SkipPixels = 0;
    uint8_t ShutterMode = 0;
    uint8_t Byte35 = 0;
    uint8_t Const36 = 0;
    uint16_t Word38 = 0;
    uint8_t Bytes40To43[4] = {};
};

struct VitaCCDRegisterBlock {
    uint16_t Word7 = 0;
    uint16_t Word17 = 0;
    uint8_t Byte32 = 0;
    uint8_t Byte36 = 0;
    uint8_t Byte58 = 0;
    uint8_t Byte33 = 0;
    uint8_t Byte42 = 0;
    uint8_t Byte60 = 0;
    uint8_t Byte61 = 0;
    uint8_t Byte59 = 0;
};

class ZRVCAM {
public:
    ZRVCAM();
    virtual ~ZRVCAM();
    ZRVCAM(const ZRVCAM&) = delete;
    ZRVCAM& operator=(const ZRVCAM&) = delete;

    CcdRegisterBlock ccdreg;
    VitaCCDRegisterBlock vitareg;
    uint8_t bulkinep = 0x82;
    uint32_t intinlen = 4;
    uint8_t bulkoutep = 0x01;
    uint32_t intinep = 0x81;
    uint32_t psize = 0;
    // The packets of a frame and those read so far: the reading-progress
    // getter reads both on another thread, while a setter or the read
    // writes them.
    std::atomic<uint32_t> totalp{0};
    uint32_t patchnumber = 0;
    std::atomic<uint32_t> readp{0};
    uint8_t usbtype = 1;
    std::atomic<uint8_t> isreadingframe{0};
    std::atomic<uint32_t> singleframetimeout{0};  // ms; 0 means 60000
    std::atomic<uint8_t> trigerflag{0};
    std::mutex usbmutex;
    // readUSB2B's packet, kept so that a frame's read takes no memory; used
    // under usbmutex.
    std::unique_ptr<uint8_t[]> packetbuffer;
    uint32_t packetbytes = 0;

    // Vendor requests.
    uint32_t vendTXD(void* handle, uint8_t request, uint8_t* data, uint16_t length);
    uint32_t vendRXD(void* handle, uint8_t request, uint8_t* buffer, uint16_t length);
    uint32_t vendTXD_Ex(void* handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length);
    uint32_t vendRXD_Ex(void* handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                        uint16_t length);
    uint32_t vendErrorRecovery(CCyUSBDevice* device);
    void closeCamera();

    // Bulk transfers.
    uint32_t iTXD_Ex(void* handle, uint8_t* data, uint32_t length, uint8_t endpoint);
    uint32_t iRXD_Ex(void* handle, uint8_t* buffer, uint32_t length, uint8_t endpoint);
    // `count` (normally &readp) is read by the progress getter while the read
    // runs. The read ends by the single-frame limit after `exposureMs` (never
    // for a triggered camera without a limit), or fails soon after `cancel`
    // is set, also when packets still come.
    uint32_t readUSB2B(void* handle, uint8_t* destination, uint32_t p_size, uint32_t p_num,
                       std::atomic<uint32_t>* count, uint32_t exposureMs = 0,
                       const std::atomic<uint8_t>* cancel = nullptr);
    // Once `cancel` is set: ends the packet wait of a readUSB2B on another
    // thread at once rather than at the end of its slice (the waiting
    // transfer is aborted, without the camera's lock, which the wait holds).
    void abortPacketWait(void* handle);

    // Register blocks and commands.
    uint32_t beginVideo(void* handle);
    uint32_t sendRegisterZORVEXOld(void* handle, CcdRegisterBlock block, uint32_t patchSize,
                                   std::atomic<uint32_t>* patchCount, uint32_t* fill);
    uint32_t sendRegisterZORVEXNew(void* handle, CcdRegisterBlock block, uint32_t patchSize,
                                   std::atomic<uint32_t>* patchCount, uint32_t* fill);
    uint32_t sendRegisterVitaCCD(void* handle, VitaCCDRegisterBlock block);
    uint32_t I2CTwoWrite(void* handle, uint16_t reg, uint16_t value);
    uint32_t I2CTwoRead(void* handle, uint16_t reg);
    uint32_t WriteTarvosFPGA(void* handle, uint16_t reg, uint8_t value);
    uint32_t WriteCMOSRegB8(void* handle, uint16_t reg, uint8_t value);
    uint8_t ReadFPGAByte(void* handle, uint16_t index);
    uint8_t ReadFPGAByteBank1(void* handle, uint16_t index);
    uint32_t ReadInfoD5(void* handle, uint16_t item, uint8_t* buffer);
    uint32_t sendBulkCommand(void* handle, uint8_t length, uint8_t* data);
    uint32_t sendBulkZeroByte(void* handle);
    uint32_t sendCoolerCommand(void* handle, uint8_t pwm, uint8_t flag);
    uint32_t setVitaCCDDigitalGain_INT(void* handle, uint8_t gain);
    uint32_t setVitaCCDGain_INT(void* handle, uint16_t gain);
    uint32_t setVitaCCDExp_INT(void* handle, uint32_t exposure);
    uint32_t setVitaCCDLiveExp_INT(void* handle, uint16_t exposure);
    int16_t readTempSensorRaw(void* handle);

    // Firmware command blocks of the cooled cameras (request 0xD1).
    uint32_t LowLevelA0(void* handle, uint8_t p, uint16_t a, uint16_t b, uint8_t q);
    uint32_t LowLevelA1(void* handle, uint8_t v);
    uint32_t LowLevelA2(void* handle, uint8_t v, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    uint32_t LowLevelA3(void* handle, uint32_t n);
    uint32_t LowLevelA4(void* handle, uint16_t g, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e);
    uint32_t LowLevelA4Ex(void* handle, const uint16_t values[8]);
    uint32_t LowLevelA5(void* handle, uint8_t v);
    uint32_t LowLevelA6(void* handle, uint8_t v);
    uint32_t LowLevelA7(void* handle, uint8_t v);
    uint32_t LowLevelA8(void* handle, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f);
    uint32_t LowLevelA9(void* handle, uint8_t v, uint32_t n);

    // Pure helpers: byte extraction, temperature law, exposure split, pixel passes.
    static uint8_t MSB(uint32_t value);
    static uint8_t LSB(uint32_t value);
    static uint8_t Byte3Of32(uint32_t value);
    static uint8_t Byte2Of32(uint32_t value);
    static uint8_t Byte1Of32(uint32_t value);
    static double RToDegree(double kiloOhm);
    static double mVToDegree(double millivolt);
    static double DegreeToR(double degree);
    static double degreeToMV(double degree);
    static uint32_t getExpSetting(double exposureMs, uint32_t* count, int32_t* rowValue, double baseMs,
                                  double overheadMs, double rows, double rowTimeMs);
    static void SWIFT_MSBLSB16BITS(uint8_t* buffer, uint32_t count, uint32_t lines);
    static void SWIFT_MSBLSB(uint8_t* buffer, uint32_t width, uint32_t height);
    static void SWIFT_MSBLSB12BITS(uint8_t* buffer, uint32_t width, uint32_t height);
    static void SWIFT_MSBLSB14BITS(uint8_t* buffer, uint32_t width, uint32_t height);
    static void Bit8To16(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height);
    static void FilterRowNoise(uint8_t* buffer, uint32_t width, uint32_t height, double gain);
};
