#include "sim/usb3/CommonCamera.h"

#include <mutex>
#include <vector>

namespace sim {
namespace {

constexpr uint16_t kProductId = 0x5301;
constexpr double kFramePeriodUs = 20000;

struct Frame {
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t depth = 16;
};

std::mutex& frameMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
Frame& frame() {
    static Frame* f = new Frame;
    return *f;
}
// The cameras made so far, to wake when the frame changes.
std::vector<std::weak_ptr<Usb3Camera>>& cameras() {
    static auto* v = new std::vector<std::weak_ptr<Usb3Camera>>;
    return *v;
}

Frame currentFrame() {
    std::lock_guard<std::mutex> lock(frameMutex());
    return frame();
}

class CommonFamily : public Usb3Family {
public:
    void sensorWrite(Usb3Registers&, const SetupPacket&, const uint8_t*) const override {}
    bool running(const Usb3Registers&) const override { return true; }
    double framePeriodUs(const Usb3Registers&) const override { return kFramePeriodUs; }
    Usb3FrameLayout layout(const Usb3Registers&) const override {
        const Frame f = currentFrame();
        Usb3FrameLayout l;
        l.cols = f.width;
        l.rows = f.height;
        l.depth = f.depth;
        l.significantBits = f.depth;
        return l;
    }
};

}  // namespace

std::shared_ptr<Usb3Camera> makeCommonCamera() {
    static const auto family = std::make_shared<const CommonFamily>();
    Usb3CameraConfig config;
    config.productId = kProductId;
    config.stampFrameNumber = true;
    config.family = family;
    auto camera = std::make_shared<Usb3Camera>(std::move(config));
    camera->setDescriptors(UsbDescriptors::usb3().bulkIn(Usb3Camera::kStreamEndpoint).bulkOut(0x01));
    std::lock_guard<std::mutex> lock(frameMutex());
    cameras().push_back(camera);
    return camera;
}

bool setCommonCameraFrame(uint32_t width, uint32_t height, uint32_t depth) {
    if ((depth != 8 && depth != 16) || uint64_t(width) * height * (depth / 8) > Usb3Camera::kLargestFrame) return false;
    std::vector<std::shared_ptr<Usb3Camera>> wake;
    {
        std::lock_guard<std::mutex> lock(frameMutex());
        frame() = {width, height, depth};
        auto& all = cameras();
        for (auto it = all.begin(); it != all.end();) {
            if (auto camera = it->lock()) {
                wake.push_back(std::move(camera));
                ++it;
            } else {
                it = all.erase(it);
            }
        }
    }
    for (const auto& camera : wake) camera->refresh();
    return true;
}

}  // namespace sim
