#include "transport/cyapi/FX3BootDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/Clock.h"

namespace {

constexpr uint32_t kMaxControlChunk = 0xFFFF;
// The SPI write request addresses pages by a 16-bit index.
constexpr uint64_t kSpiAddressable = uint64_t(0x10000) * fx3::kSpiPage;
// EEPROM size code 7: a 64 KiB device addressed by the large-device rule.
constexpr uint8_t kLargeEepromCode = 7;
constexpr uint32_t kLargeEepromBank = 65536;

uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

uint16_t low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t high16(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// EEPROM size of image byte 2, bits 1..3; 0 for unsupported codes.
uint32_t eepromSize(uint8_t code) {
    switch (code) {
        case 2: return 4096;
        case 3: return 8192;
        case 4: return 16384;
        case 5: return 32768;
        case 6:
        case kLargeEepromCode: return 65536;
        default: return 0;
    }
}

// The whole file, or false when it cannot be opened or read, is empty, or
// does not fit in memory.
bool readImage(const char* path, std::vector<uint8_t>* image) {
    if (path == nullptr) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            try {
                image->resize(static_cast<size_t>(size));
                ok = std::fread(image->data(), 1, image->size(), file) == image->size();
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

FX3BootDevice::FX3BootDevice() : CCyUSBDevice(nullptr, CYUSBDRV_GUID, true) {}

bool FX3BootDevice::ControlTransfer(uint8_t request, bool in, uint16_t value, uint16_t index, uint8_t* data,
                                    uint32_t length) {
    CCyControlEndPoint* ep = ControlEndPt.get();
    if (ep == nullptr) return false;
    ep->target = 0;
    ep->requestType = 2;
    ep->requestCode = request;
    ep->value = value;
    ep->index = index;
    if (length == 0) {
        uint8_t none = 0;
        LONG n = 0;
        return in ? ep->ReadRequest(&none, n) : ep->WriteRequest(&none, n);
    }
    std::vector<uint8_t> scratch(std::min(length, kMaxControlChunk));
    uint32_t done = 0;
    while (done < length) {
        const uint32_t chunk = std::min(length - done, kMaxControlChunk);
        if (!in) std::memcpy(scratch.data(), data + done, chunk);
        LONG n = static_cast<LONG>(chunk);
        bool ok = in ? ep->ReadRequest(scratch.data(), n) : ep->WriteRequest(scratch.data(), n);
        // A transfer that moves nothing would never finish the chunk.
        if (!ok || n <= 0) return false;
        const uint32_t moved = std::min(static_cast<uint32_t>(n), chunk);
        if (in) std::memcpy(data + done, scratch.data(), moved);
        done += moved;
    }
    return true;
}

bool FX3BootDevice::WriteRequest(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                                 uint32_t length) {
    // An OUT transfer only reads the data.
    return ControlTransfer(request, false, value, index, const_cast<uint8_t*>(data), length);
}

bool FX3BootDevice::IsBootloaderActive() {
    uint8_t answer = 0;
    return ControlTransfer(fx3::kRamRequest, true, 0, 0, &answer, 1);
}

int FX3BootDevice::DownloadFirmware(const char* path, int media) {
    std::vector<uint8_t> image;
    if (!readImage(path, &image)) return fx3::kFileUnusable;
    if (image.size() < 2 || image[0] != 'C' || image[1] != 'Y') return fx3::kNoSignature;
    try {
        switch (media) {
            case fx3::kMediaRam: return DownloadToRam(image);
            case fx3::kMediaI2cEeprom: return DownloadToEeprom(image);
            case fx3::kMediaSpiFlash: return DownloadToSpiFlash(image);
            default: return fx3::kBadMedia;
        }
    } catch (const std::bad_alloc&) {
        return fx3::kFileUnusable;
    }
}

int FX3BootDevice::DownloadToRam(const std::vector<uint8_t>& image) {
    const size_t size = image.size();
    size_t pos = 4;
    for (;;) {
        // Each section starts with its length in words and its load address;
        // the terminating one carries the entry address instead.
        if (pos > size || size - pos < 8) return fx3::kImageOverrun;
        uint64_t remaining = uint64_t(readLe32(image, pos)) * 4;
        uint32_t address = readLe32(image, pos + 4);
        pos += 8;
        if (remaining == 0) {
            return WriteRequest(fx3::kRamRequest, low16(address), high16(address), nullptr, 0)
                       ? fx3::kDownloadOk
                       : fx3::kTransferFailed;
        }
        while (remaining > 0) {
            const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(remaining, fx3::kRamChunk));
            if (chunk > size) return fx3::kChunkTooLarge;
            // Checked before sending: nothing past the image leaves the host.
            if (pos + chunk > size) return fx3::kImageOverrun;
            if (!WriteRamChunk(address, image.data() + pos, chunk)) return fx3::kTransferFailed;
            address += chunk;
            pos += chunk;
            remaining -= chunk;
        }
    }
}

bool FX3BootDevice::WriteRamChunk(uint32_t address, const uint8_t* data, uint32_t length) {
    std::vector<uint8_t> readBack(length);
    bool same = false;
    for (int pass = 0; pass < 3; ++pass) {
        if (!WriteRequest(fx3::kRamRequest, low16(address), high16(address), data, length)) return false;
        if (!ControlTransfer(fx3::kRamRequest, true, low16(address), high16(address), readBack.data(), length)) {
            return false;
        }
        same = std::memcmp(readBack.data(), data, length) == 0;
    }
    return same;
}

int FX3BootDevice::DownloadToEeprom(const std::vector<uint8_t>& image) {
    const uint8_t code = image.size() > 2 ? (image[2] >> 1) & 7 : 0;
    const uint32_t deviceSize = eepromSize(code);
    if (deviceSize == 0) return fx3::kEepromSizeUnknown;
    const bool large = code == kLargeEepromCode;

    const size_t whole = image.size() / fx3::kEepromBlock * fx3::kEepromBlock;
    uint32_t value = 0;
    uint32_t index = 0;
    uint64_t sent = 0;
    for (size_t pos = 0; pos < whole; pos += fx3::kEepromBlock) {
        if (!WriteRequest(fx3::kEepromWriteRequest, low16(value), low16(index), image.data() + pos,
                          fx3::kEepromBlock)) {
            return fx3::kTransferFailed;
        }
        index += fx3::kEepromBlock;
        sent += fx3::kEepromBlock;
        if (large) {
            if (sent % kLargeEepromBank == 0) {
                index = 0;
                value = sent < 0x20000 ? 4 : (value == 4 ? 1 : 5);
            }
        } else if (sent % deviceSize == 0) {
            index = 0;
            value = value + 1 == 8 ? 0 : value + 1;
        }
    }

    const size_t rest = image.size() - whole;
    if (rest == 0) return fx3::kDownloadOk;
    // The last block goes out in whole control packets, zero-padded, and is
    // verified by reading it back.
    uint32_t packet = ControlEndPt ? ControlEndPt->maxPacketSize : 0;
    if (packet == 0 || packet > fx3::kEepromBlock) packet = fx3::kEepromBlock;
    const uint32_t padded = static_cast<uint32_t>((rest + packet - 1) / packet * packet);
    std::vector<uint8_t> block(padded, 0);
    std::memcpy(block.data(), image.data() + whole, rest);
    std::vector<uint8_t> readBack(padded);
    if (!WriteRequest(fx3::kEepromWriteRequest, low16(value), low16(index), block.data(), padded) ||
        !ControlTransfer(fx3::kEepromReadRequest, true, low16(value), low16(index), readBack.data(), padded) ||
        readBack != block) {
        return fx3::kTransferFailed;
    }
    return fx3::kDownloadOk;
}

bool FX3BootDevice::EraseSpiSector(uint16_t sector) {
    if (!WriteRequest(fx3::kSpiEraseRequest, 1, sector, nullptr, 0)) return false;
    const double deadline = platform::clock::nowMs() + fx3::kEraseDeadlineMs;
    for (;;) {
        uint8_t busy = 0;
        if (!ControlTransfer(fx3::kSpiEraseRequest, true, 0, sector, &busy, 1)) return false;
        if (busy == 0) return true;
        // A flash that never reports the end of the erase must not hang the caller.
        if (platform::clock::nowMs() >= deadline) return false;
        Sleep(1);
    }
}

int FX3BootDevice::DownloadToSpiFlash(const std::vector<uint8_t>& image) {
    // Whole pages; the bytes past the image read as erased flash.
    const uint64_t padded = (uint64_t(image.size()) + fx3::kSpiPage - 1) / fx3::kSpiPage * fx3::kSpiPage;
    if (padded > kSpiAddressable) return fx3::kTransferFailed;
    const uint32_t sectors = static_cast<uint32_t>((image.size() + fx3::kSpiSector - 1) / fx3::kSpiSector);
    for (uint32_t sector = 0; sector < sectors; ++sector) {
        if (!EraseSpiSector(static_cast<uint16_t>(sector))) return fx3::kEraseFailed;
    }
    std::vector<uint8_t> pages(static_cast<size_t>(padded), 0xFF);
    std::memcpy(pages.data(), image.data(), image.size());
    for (uint64_t address = 0; address < padded; address += fx3::kSpiWriteChunk) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(padded - address, fx3::kSpiWriteChunk));
        if (!WriteRequest(fx3::kSpiWriteRequest, 0, static_cast<uint16_t>(address / fx3::kSpiPage),
                          pages.data() + address, chunk)) {
            return fx3::kTransferFailed;
        }
    }
    return fx3::kDownloadOk;
}
