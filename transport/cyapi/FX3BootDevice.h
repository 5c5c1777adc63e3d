// A USB 3 controller in boot-loader mode on the CyUSB driver: loads a
// firmware image into its RAM (after which it restarts as the camera), or
// programs the I2C EEPROM or SPI flash behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "transport/cyapi/CCyUSBDevice.h"

namespace fx3 {

// Where DownloadFirmware puts the image.
constexpr int kMediaRam = 1;
constexpr int kMediaI2cEeprom = 2;
constexpr int kMediaSpiFlash = 3;

// DownloadFirmware results.
constexpr int kDownloadOk = 0;
constexpr int kTransferFailed = 1;      // a transfer failed or the read-back differs
constexpr int kBadMedia = 2;            // media other than 1, 2 or 3
constexpr int kNoSignature = 3;         // the image does not start with "CY"
constexpr int kImageOverrun = 5;        // a section runs past the end of the image
constexpr int kFileUnusable = 6;        // cannot be opened or read, empty, or out of memory
constexpr int kEraseFailed = 7;         // an SPI sector erase failed or never finished
constexpr int kChunkTooLarge = 8;       // a RAM chunk larger than the whole image
constexpr int kEepromSizeUnknown = 9;   // the image's EEPROM size code is not supported

// Boot-loader vendor requests.
constexpr uint8_t kRamRequest = 0xA0;          // RAM write / read-back; length 0 = jump
constexpr uint8_t kEepromWriteRequest = 0xBA;
constexpr uint8_t kEepromReadRequest = 0xBB;
constexpr uint8_t kSpiWriteRequest = 0xC2;
constexpr uint8_t kSpiEraseRequest = 0xC4;     // OUT value 1 erases, IN value 0 polls busy

constexpr uint32_t kRamChunk = 2048;
constexpr uint32_t kEepromBlock = 2048;
constexpr uint32_t kSpiPage = 256;
constexpr uint32_t kSpiSector = 65536;
constexpr uint32_t kSpiWriteChunk = 2048;
// An erase poll gives up after this many platform milliseconds per sector.
constexpr uint32_t kEraseDeadlineMs = 30000;

}  // namespace fx3

class FX3BootDevice : public CCyUSBDevice {
public:
    // Opens interface 0 of the CyUSB driver.
    FX3BootDevice();

    // The boot loader answers its RAM read request.
    bool IsBootloaderActive();
    // Reads the file and downloads it to the media (fx3::kMedia*); answers
    // one of the fx3 result codes.
    int DownloadFirmware(const char* path, int media);

private:
    // One vendor request on the control endpoint, its data moved in chunks of
    // at most 0xFFFF bytes with the same value and index.
    bool ControlTransfer(uint8_t request, bool in, uint16_t value, uint16_t index, uint8_t* data,
                         uint32_t length);
    bool WriteRequest(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data, uint32_t length);

    int DownloadToRam(const std::vector<uint8_t>& image);
    int DownloadToEeprom(const std::vector<uint8_t>& image);
    int DownloadToSpiFlash(const std::vector<uint8_t>& image);
    // Three passes of write, read back and compare; only the last must match.
    bool WriteRamChunk(uint32_t address, const uint8_t* data, uint32_t length);
    bool EraseSpiSector(uint16_t sector);
};
