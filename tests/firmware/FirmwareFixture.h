// Fixture of the firmware-download tests: image files in a temporary
// directory, a simulated boot loader on the CyUSB driver, and the vendor
// requests the driver saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/bus/BootLoader.h"
#include "sim/bus/RequestLog.h"

namespace fwtest {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kLoaderVendor = 0x1618;
constexpr uint16_t kLoaderProduct = 0x0F30;
constexpr uint16_t kCameraVendor = 0x1618;
constexpr uint16_t kCameraProduct = 0xC412;

// Bytes that differ from their neighbours and from other seeds.
Bytes pattern(size_t length, uint8_t seed);
void putLe32(Bytes& bytes, uint32_t value);

struct RamSection {
    uint32_t address;
    Bytes data;
};
// "CY", two control bytes, the sections, then the zero-length section that
// carries the entry address.
Bytes ramImage(const std::vector<RamSection>& sections, uint32_t entry);

class FirmwareTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the file into the test's directory and answers its path.
    std::string writeImage(const std::string& name, const Bytes& bytes);
    std::string missingPath() const { return dir_ + "/missing.img"; }

    // Plugs a boot loader that becomes a camera with kCamera* ids after the jump.
    std::shared_ptr<sim::BootLoader> plugLoader(uint16_t vendor = kLoaderVendor,
                                                uint16_t product = kLoaderProduct);
    std::shared_ptr<sim::SimDevice> deviceOf(const std::shared_ptr<sim::BootLoader>& loader) const;

    // Vendor control requests the driver of the device carried, in order.
    static std::vector<sim::LogEntry> vendorRequests(const std::shared_ptr<sim::SimDevice>& device);
    // Ends a case of a table: the bus is empty again.
    static void unplugAll();
    // Polls the condition on the platform clock; false when it never held.
    static bool eventually(const std::function<bool()>& condition);

private:
    std::string dir_;
    std::vector<std::string> files_;
    std::vector<std::pair<std::shared_ptr<sim::BootLoader>, std::shared_ptr<sim::SimDevice>>> loaders_;
};

}  // namespace fwtest
