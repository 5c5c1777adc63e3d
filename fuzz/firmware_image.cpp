// The firmware image parser of the USB 3 firmware download, against a
// simulated boot loader: the first byte chooses the media (RAM, I2C EEPROM,
// SPI flash, or an unknown one), the rest is the image file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "sim/bus/BootLoader.h"
#include "sim/bus/SimBus.h"
#include "transport/cyapi/FX3BootDevice.h"

namespace {

constexpr int MEDIA[] = {fx3::kMediaRam, fx3::kMediaI2cEeprom, fx3::kMediaSpiFlash, 0};

// The image as a file the download can open by name.
class ImageFile {
public:
    ImageFile(const uint8_t* data, size_t size) : fd_(memfd_create("image", 0)) {
        if (fd_ >= 0 && size > 0 && write(fd_, data, size) != static_cast<ssize_t>(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ImageFile() {
        if (fd_ >= 0) close(fd_);
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::clock::setScale(1000);  // the erase polls
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ImageFile image(data + 1, size - 1);
    if (!image.ok()) return 0;
    auto camera = std::make_shared<sim::UsbCamera>(0x1618, 0xC412);
    camera->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81));
    auto loader = std::make_shared<sim::BootLoader>(0x1618, 0x0F30, camera);
    if (sim::BootLoader::plug(loader) == nullptr) return 0;
    {
        FX3BootDevice device;
        device.DownloadFirmware(image.path().c_str(), MEDIA[data[0] % 4]);
    }
    // After a jump the camera comes up on the loader's thread; it must be on
    // the bus before the bus is emptied, or the next input would open it.
    for (int i = 0; loader->entryAddress() && loader->cameraDevice() == nullptr && i < 10000; ++i) usleep(100);
    sim::SimBus::instance().unplugAll();
    return 0;
}
