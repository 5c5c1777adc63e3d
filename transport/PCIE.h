// PCIe cameras: a card object over one FPGA channel-driver handle, and one
// camera object per channel pair of the card (the camera handle of bus type
// 5), with the control packets that reach the camera.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "transport/fpga.h"

class PCIEFrameFifo;

class ZRVPCIEDEVICE {
public:
    ZRVPCIEDEVICE();
    ~ZRVPCIEDEVICE();
    ZRVPCIEDEVICE(const ZRVPCIEDEVICE&) = delete;
    ZRVPCIEDEVICE& operator=(const ZRVPCIEDEVICE&) = delete;

    fpga_t* Open(int32_t cardIndex);
    void Reset();
    int32_t Send(int32_t channel, const void* data, int32_t words, int32_t destinationOffset, int32_t last,
                 uint64_t timeoutMs);
    int32_t Recv(int32_t channel, void* buffer, int32_t words, uint64_t timeoutMs);

    std::atomic<uint8_t> opened{0};
    fpga_t* fpga = nullptr;
    std::mutex mutex;
};

class ZRVPCIEHANDLE {
public:
    ZRVPCIEHANDLE();
    ~ZRVPCIEHANDLE();
    ZRVPCIEHANDLE(const ZRVPCIEHANDLE&) = delete;
    ZRVPCIEHANDLE& operator=(const ZRVPCIEHANDLE&) = delete;

    int32_t data_ch = -1;
    int32_t ctrl_ch = -1;
    uint8_t vidpidFlag = 0;
    ZRVPCIEDEVICE* card = nullptr;
    PCIEFrameFifo* fifo = nullptr;  // owned: the destructor deletes it
    uint8_t regs[16] = {};
    // Serialises the exchanges with the camera (a request and its reply, in
    // register-1 writes of index 14), the other register-1 writes and the
    // card's resets, which cancel every pending receive.
    std::mutex mutex;
    int32_t seq = 0;
    uint8_t regs1[16] = {};
    // Guards regs and regs1 while a packet is built from them: the register
    // writers run on API threads and inside VendCommand.
    std::mutex regsMutex;
};

// A camera that can be sent to: not null and on a card.
inline bool PcieCameraUsable(const ZRVPCIEHANDLE* camera) { return camera != nullptr && camera->card != nullptr; }
// The camera's block FIFO, made at its first use and kept with the camera;
// null when memory runs out.
PCIEFrameFifo* CameraFifo(ZRVPCIEHANDLE* camera);

// Camera functions. A null camera (or one without a card) answers 0 and
// sends nothing; register indexes outside the shadows are refused (logged).
int32_t WriteCameraRegister(ZRVPCIEHANDLE* camera, uint8_t index, uint8_t value);
int32_t WriteCameraRegister1(ZRVPCIEHANDLE* camera, uint8_t index, uint8_t value);
// `answered` (when not null) tells whether the whole reply arrived.
uint8_t ReadCameraRegister(ZRVPCIEHANDLE* camera, uint8_t n, bool* answered = nullptr);
// Tunnels a vendor request; `reply` (when not null) receives 80 bytes. At most
// 64 data bytes travel (a longer length is cut and logged). Always answers 0;
// `completed` (when not null) tells whether the packet went and its whole
// reply came back.
uint32_t VendCommand(ZRVPCIEHANDLE* camera, uint8_t request, uint16_t index, uint16_t value, uint16_t length,
                     const uint8_t* data, uint8_t* reply, bool* completed = nullptr);
uint32_t GetCameraVIDPID(ZRVPCIEHANDLE* camera, uint16_t* vendorId, uint16_t* productId);
uint32_t GetCamID(ZRVPCIEHANDLE* camera, uint8_t* id16);
void InitCameraRegisters(ZRVPCIEHANDLE* camera);
void WriteCameraRegister1Sequence(ZRVPCIEHANDLE* camera);
// Resets the card between two exchanges, never during one.
void ResetCard(ZRVPCIEHANDLE* camera);
// The 48-byte command that asks the camera for the next image block.
int32_t SendStartCommand(ZRVPCIEHANDLE* camera, uint64_t timeoutMs);

// Bytes of the packets.
uint8_t PCIEMSB(uint32_t value);
uint8_t PCIEByte3Of32(uint32_t value);
uint8_t PCIEByte2Of32(uint32_t value);
uint8_t PCIEByte1Of32(uint32_t value);
uint8_t PCIELSB(uint32_t value);
uint32_t PCIEByteSum(const uint8_t* bytes, uint32_t n);
