#include "FirmwareFixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/Clock.h"
#include "sim/bus/SimBus.h"

namespace fwtest {

Bytes pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + seed);
    return bytes;
}

void putLe32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes ramImage(const std::vector<RamSection>& sections, uint32_t entry) {
    Bytes image = {'C', 'Y', 0x1C, 0xB0};
    for (const RamSection& section : sections) {
        putLe32(image, static_cast<uint32_t>(section.data.size() / 4));
        putLe32(image, section.address);
        image.insert(image.end(), section.data.begin(), section.data.end());
    }
    putLe32(image, 0);
    putLe32(image, entry);
    return image;
}

void FirmwareTest::SetUp() {
    char templ[] = "/tmp/zorvex-fw-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
}

void FirmwareTest::TearDown() {
    unplugAll();
    for (const std::string& file : files_) std::remove(file.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
}

std::string FirmwareTest::writeImage(const std::string& name, const Bytes& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
    files_.push_back(path);
    return path;
}

std::shared_ptr<sim::BootLoader> FirmwareTest::plugLoader(uint16_t vendor, uint16_t product) {
    auto camera = std::make_shared<sim::UsbCamera>(kCameraVendor, kCameraProduct);
    camera->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81));
    auto loader = std::make_shared<sim::BootLoader>(vendor, product, camera);
    std::shared_ptr<sim::SimDevice> device = sim::BootLoader::plug(loader);
    EXPECT_NE(device, nullptr);
    loaders_.emplace_back(loader, device);
    return loader;
}

std::shared_ptr<sim::SimDevice> FirmwareTest::deviceOf(const std::shared_ptr<sim::BootLoader>& loader) const {
    for (const auto& entry : loaders_) {
        if (entry.first == loader) return entry.second;
    }
    return nullptr;
}

std::vector<sim::LogEntry> FirmwareTest::vendorRequests(const std::shared_ptr<sim::SimDevice>& device) {
    std::vector<sim::LogEntry> vendor;
    for (const sim::LogEntry& entry : device->log().entries(sim::LogEntry::Kind::Control)) {
        if ((entry.requestType & 0x60) == 0x40) vendor.push_back(entry);
    }
    return vendor;
}

void FirmwareTest::unplugAll() { sim::SimBus::instance().unplugAll(); }

bool FirmwareTest::eventually(const std::function<bool()>& condition) {
    const double deadline = platform::clock::nowMs() + 10000 * platform::clock::scale();
    while (!condition()) {
        if (platform::clock::nowMs() > deadline) return false;
        platform::clock::sleepMs(platform::clock::scale());
    }
    return true;
}

}  // namespace fwtest
