// A USB 3 controller without firmware, as it enumerates on the CyUSB driver:
// its boot loader takes an image into RAM and jumps to it, or programs the
// I2C EEPROM or the SPI flash behind the controller. After the jump the boot
// interface leaves the bus and the camera the firmware makes of the
// controller comes up in its place, with its own ids.
//
// Requests (vendor, any other code answers as a generic camera):
//   0xA0 OUT value = address bits 0..15, index = bits 16..31, up to 2048
//        bytes: RAM write; 0xA0 IN at the same address reads RAM back;
//        0xA0 OUT of length 0: jump to the address.
//   0xBA OUT (value, index): EEPROM write at (device select, byte address);
//        0xBB IN reads back.
//   0xC4 OUT value 1, index = sector: SPI sector erase; 0xC4 IN value 0
//        polls, non-zero while the erase runs; 0xC2 OUT value 0, index =
//        address / 256, up to 2048 bytes: SPI page write.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "sim/bus/SimDevice.h"
#include "sim/bus/SparseMemory.h"
#include "sim/bus/UsbCamera.h"

namespace sim {

class BootLoader : public UsbCamera {
public:
    static constexpr uint32_t kMaxTransfer = 2048;
    static constexpr uint32_t kSpiPage = 256;
    static constexpr uint32_t kSpiSector = 65536;
    // Erase polls answer busy for ever.
    static constexpr uint32_t kBusyForever = UINT32_MAX;

    // `camera` is what the controller becomes after the jump.
    BootLoader(uint16_t vendorId, uint16_t productId, std::shared_ptr<UsbCamera> camera);

    // Plugs the boot interface on the CyUSB driver; answers its device.
    static std::shared_ptr<SimDevice> plug(const std::shared_ptr<BootLoader>& loader);

    // Polls after each erase that answer busy before the one that answers done.
    void setErasePolls(uint32_t busyPolls);
    // Faults: the next `count` RAM read-backs answer altered bytes; while
    // set, the erase request stalls.
    void alterRamReadBacks(int count);
    void setEraseStall(bool on);

    std::vector<uint8_t> ram(uint32_t address, size_t length) const;
    std::vector<uint8_t> eeprom(uint16_t deviceSelect, uint16_t address, size_t length) const;
    std::vector<uint8_t> flash(uint32_t address, size_t length) const;
    // Where the firmware was started; empty before the jump.
    std::optional<uint32_t> entryAddress() const;
    // The camera's device once it is plugged after the jump.
    std::shared_ptr<SimDevice> cameraDevice() const;

protected:
    ControlResult vendorRequest(const SetupPacket& setup, uint8_t* data) override;

private:
    ControlResult ramRequest(const SetupPacket& setup, uint8_t* data);
    ControlResult eraseRequest(const SetupPacket& setup, uint8_t* data);
    // Runs on the boot interface's worker, after the jump request completed.
    void becomeCamera();

    const std::shared_ptr<UsbCamera> camera_;
    mutable std::mutex mutex_;
    std::weak_ptr<SimDevice> device_;
    std::shared_ptr<SimDevice> cameraDevice_;
    SparseMemory ram_{0x00};
    SparseMemory eeprom_{0x00};
    SparseMemory flash_{0xFF};
    std::optional<uint32_t> entry_;
    uint32_t erasePolls_ = 0;
    uint32_t busyLeft_ = 0;
    int alteredReads_ = 0;
    bool eraseStall_ = false;
};

}  // namespace sim
