#include "sim/cooled/CooledPcieCamera.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/Clock.h"
#include "sim/bus/BufferPool.h"
#include "sim/bus/FpgaWire.h"
#include "sim/bus/KeptRecord.h"
#include "sim/bus/PcieCard.h"
#include "sim/bus/PcieFrame.h"
#include "sim/bus/SimBus.h"
#include "sim/camera/CameraCooler.h"
#include "sim/camera/CameraFilterWheel.h"
#include "sim/camera/FrameTimes.h"
#include "sim/camera/GpsHeader.h"
#include "sim/cooled/CooledCamera.h"
#include "sim/cooled/CooledLanes.h"
#include "sim/cooled/CooledWire.h"
#include "sim/usb3/FrameWriter.h"
#include "sim/usb3/Usb3Wire.h"

namespace sim {
namespace {

constexpr int32_t kChannels = 3;
constexpr uint8_t kCommand = 0xD1, kFpgaWrite = 0xB9;
constexpr uint16_t kRegRun = 35, kRegGps = 142;
constexpr size_t kCounterBytes = 4, kGpsHeaderBytes = 512;
constexpr double kShortestFrameMs = 1;
constexpr uint32_t kWheelSlots = 7;
// Live frames wait in the DDR until this much is held: the host reads a
// block once more than one waits.
constexpr uint64_t kLiveDdrHeld = 2 * uint64_t{kPcieBlockBytes};

class CooledPcieFirmware {
public:
    CooledPcieFirmware(PcieCamera* camera, const CooledModel& model)
        : camera_(camera), model_(model), cooler_(platform::clock::nowMs()) {}

    void vendorOut(const PcieVendorPacket& v) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (v.request != kCommand) {
            writes_.add({v.request, v.value, v.index, v.data.empty() ? uint8_t{0} : v.data[0]});
        }
        const double now = platform::clock::nowMs();
        if (v.request == usb3wire::kCoolerMode) cooler_.setMode(v.data.data(), uint32_t(v.data.size()), now);
        if (v.request == usb3wire::kCoolerTarget) cooler_.setTarget(v.data.data(), uint32_t(v.data.size()), now);
        if (v.request == usb3wire::kWheelOrder) wheel_.order(v.data.data(), uint32_t(v.data.size()), now);
        if (v.request == kFpgaWrite) {
            const uint8_t before = record_.fpga[v.index];
            record_.fpga[v.index] = static_cast<uint8_t>(v.value);
            if (v.index == kRegRun && before == 0 && v.value == 1) record_.framesMade = 0;
            // The run's stop empties the live output: the DDR's frames are
            // gone and the next one is exposed from now.
            if (v.index == kRegRun && v.value == 0 && !singleMode()) {
                camera_->discardDdr();
                nextLiveMs_ = now + exposureMs();
            }
            return;
        }
        if (v.request != kCommand || v.data.empty()) return;
        commands_.add(v.data);
        blocks_[v.data[0]] = v.data;
        if (v.data[0] == cooledwire::kModeBlock) {
            blocks_.erase(cooledwire::kDepthBlock);
            nextLiveMs_ = platform::clock::nowMs();
        }
        if (v.data[0] == cooledwire::kStartBlock && singleMode()) {
            camera_->discardDdr();
            shotDueMs_ = platform::clock::nowMs() + exposureMs();
            shotPending_ = true;
        }
    }

    // The cooler's reading and the wheel's reply (none while it moves); the
    // camera's fixed answers for the rest.
    std::vector<uint8_t> vendorIn(const PcieVendorPacket& v) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (v.request == usb3wire::kWheelReply) {
            std::vector<uint8_t> reply(std::max<size_t>(v.length, 1), 0);
            if (!wheel_.reply(reply.data(), uint32_t(reply.size()), platform::clock::nowMs())) return {};
            return reply;
        }
        if (v.request != usb3wire::kCoolerRead) return {};
        std::vector<uint8_t> reply(4, 0);
        cooler_.read(reply.data(), uint32_t(reply.size()), platform::clock::nowMs());
        return reply;
    }

    // The firmware's clock: a shot due lands, live frames due follow.
    void poll() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running()) return;
        const double now = platform::clock::nowMs();
        if (shotPending_ && now >= shotDueMs_) {
            shotPending_ = false;
            if (store(shotDueMs_ - exposureMs(), shotDueMs_)) ++record_.shots;
        }
        if (singleMode()) return;
        if (nextLiveMs_ > now) return;
        // A host that falls behind loses the frames it missed.
        nextLiveMs_ = std::max(nextLiveMs_, now - exposureMs()) + exposureMs();
        if (camera_->ddrBytes() < kLiveDdrHeld) store(now - exposureMs(), now);
    }

    CooledPcieRecord record() const {
        std::lock_guard<std::mutex> lock(mutex_);
        CooledPcieRecord r = record_;
        r.blocks = commands_.entries();
        r.writes = writes_.entries();
        r.blockCount = commands_.count();
        r.writeCount = writes_.count();
        return r;
    }

private:
    const std::vector<uint8_t>* block(uint8_t kind) const {
        auto it = blocks_.find(kind);
        return it != blocks_.end() ? &it->second : nullptr;
    }
    bool singleMode() const {
        const std::vector<uint8_t>* a0 = block(cooledwire::kModeBlock);
        return a0 != nullptr && a0->size() > 1 && (*a0)[1] == 1;
    }
    // The sensor runs once its mode and (where it takes one) its window are programmed.
    bool running() const {
        return block(cooledwire::kModeBlock) != nullptr &&
               (!model_.windowed || block(cooledwire::kRowsBlock) != nullptr);
    }
    double exposureMs() const {
        const std::vector<uint8_t>* a3 = block(cooledwire::kExposureBlock);
        return std::max(a3 != nullptr ? bigEndian(*a3, 1, 4) / 1000.0 : 0, kShortestFrameMs);
    }
    uint32_t depth() const {
        const std::vector<uint8_t>* a7 = block(cooledwire::kDepthBlock);
        if (a7 != nullptr) return a7->size() > 1 && (*a7)[1] == 1 ? 16 : 8;
        return singleMode() ? 16 : 8;
    }

    // The frame's blocks into the DDR; false when they do not fit.
    bool store(double startMs, double endMs) {
        const std::vector<uint8_t>* a2 = model_.windowed ? block(cooledwire::kRowsBlock) : nullptr;
        const uint32_t rows = a2 != nullptr ? bigEndian(*a2, 6, 2) : model_.height;
        const uint32_t firstRow = a2 != nullptr ? windowFirstRow(model_, bigEndian(*a2, 8, 2)) : 0;
        const uint32_t cols = model_.width, bits = depth();
        const uint64_t frameBytes = uint64_t{cols} * rows * bits / 8;
        const uint64_t blocks = (kPcieHeadBytes + frameBytes + kPcieTailBytes + kPcieBlockBytes - 1) / kPcieBlockBytes;
        if (frameBytes <= kCounterBytes || (camera_->ddrBytes() / kPcieBlockBytes) + blocks > PcieCamera::kDdrBlocks) {
            return false;
        }
        // Buffers come back from the DMA: a fresh one was mapped, zeroed page
        // by page and unmapped again for every frame. Every byte is written
        // below, the image sample by sample, so none is cleared first.
        const std::shared_ptr<std::vector<uint8_t>> stream = buffers_->takeToFill(blocks * kPcieBlockBytes);
        std::memset(stream->data(), 0, kPcieHeadBytes);
        std::memcpy(stream->data(), kPcieHead, sizeof kPcieHead);
        uint8_t* frame = stream->data() + kPcieHeadBytes;
        const uint32_t n = record_.framesMade++;
        // Each arrival sample from its place in the model's lane order.
        Usb3FrameLayout lanes;
        lanes.cols = cols;
        lanes.rows = rows;
        lanes.depth = bits;
        lanes.significantBits = bits == 16 && !singleMode() ? model_.liveSignificant : 16;
        lanes.originY = firstRow;
        const LaneOrder order = model_.lanes;
        writeInterleaved(
            lanes, lanePeriod(order, lanes),
            [order, &lanes](uint32_t s, uint32_t* col, uint32_t* row) { lanePlace(order, lanes, s, col, row); }, n,
            frame, frameBytes);
        for (size_t i = 0; i < kCounterBytes; ++i) frame[i] = static_cast<uint8_t>(n >> (8 * (kCounterBytes - 1 - i)));
        auto gps = record_.fpga.find(kRegGps);
        if (gps != record_.fpga.end() && gps->second == 1) {
            GpsStamp stamp;
            stamp.sequence = GpsHeader::kUnitFirstSequence + n;
            stamp.width = static_cast<uint16_t>(cols);
            stamp.height = static_cast<uint16_t>(rows);
            stamp.startMs = startMs;
            stamp.endMs = endMs;
            stamp.nowMs = platform::clock::nowMs();
            GpsHeader::write(stamp, frame + cooledwire::kGpsOffset,
                             std::min<uint64_t>(frameBytes - cooledwire::kGpsOffset, kGpsHeaderBytes));
        }
        std::memcpy(frame + frameBytes, kPcieTail, sizeof kPcieTail);
        uint8_t* const padding = frame + frameBytes + sizeof kPcieTail;
        std::memset(padding, 0, size_t(stream->data() + stream->size() - padding));
        noteExposure(n, startMs, endMs - startMs);
        return camera_->injectBlocks(stream);
    }

    PcieCamera* const camera_;  // owns this firmware through its hooks
    const CooledModel model_;
    mutable std::mutex mutex_;
    std::map<uint8_t, std::vector<uint8_t>> blocks_;
    const std::shared_ptr<BufferPool> buffers_ = BufferPool::make();  // frames in the DDR
    CooledPcieRecord record_;  // its lists are filled from these two as it is read
    KeptRecord<std::vector<uint8_t>> commands_{"a PCIe camera's command blocks"};
    KeptRecord<CooledPcieWrite> writes_{"a PCIe camera's OUT requests"};
    bool shotPending_ = false;
    double shotDueMs_ = 0;
    double nextLiveMs_ = 0;
    CameraCooler cooler_;
    // The wheel on the camera's port, as on the USB models.
    CameraFilterWheel wheel_{true, kWheelSlots};
};

std::mutex registryMutex;
std::map<const PcieCamera*, std::weak_ptr<CooledPcieFirmware>>& registry() {
    static std::map<const PcieCamera*, std::weak_ptr<CooledPcieFirmware>> firmwares;
    return firmwares;
}

// The USB model of the product and colour, whose geometry the camera has.
const CooledModel* modelOf(uint16_t productId, bool colour) {
    switch (productId) {
        case 0xC603: return findCooledModel(colour ? 4062 : 4063);
        case 0xC414: return findCooledModel(colour ? 4067 : 4066);
        case 0x4043: return findCooledModel(4073);
        default: return nullptr;
    }
}

}  // namespace

std::shared_ptr<SimDevice> plugCooledPcieCamera(uint16_t productId, bool colour, const std::vector<uint8_t>& serial) {
    const CooledModel* model = modelOf(productId, colour);
    if (model == nullptr) return nullptr;
    auto card = std::make_shared<PcieCard>("ZRVPCIE", kChannels);
    std::shared_ptr<PcieCamera> camera = card->addCamera(productId, serial);
    if (!camera) return nullptr;
    camera->setVendorAnswer(cooledwire::kInfo, cooledwire::kInfoProduct,
                            {0x66, 0x18, static_cast<uint8_t>(productId >> 8), static_cast<uint8_t>(productId),
                             uint8_t(colour ? 1 : 0)});
    camera->setVendorAnswer(cooledwire::kInfo, cooledwire::kInfoHumiditySensor,
                            {uint8_t(model->humiditySensor ? 1 : 0)});
    camera->setVendorAnswer(cooledwire::kInfo, cooledwire::kInfoPressureSensor,
                            {uint8_t(model->pressureSensor ? 1 : 0)});
    camera->setVendorAnswer(cooledwire::kInfo, cooledwire::kInfoHumidity, twoBytes(kCooledHumidityHundredths));
    camera->setVendorAnswer(cooledwire::kInfo, cooledwire::kInfoPressure, twoBytes(kCooledPressureTenths));
    auto firmware = std::make_shared<CooledPcieFirmware>(camera.get(), *model);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& all = registry();
        // Those of cameras gone go, or a program that plugs cameras again and again grows.
        for (auto it = all.begin(); it != all.end();) it = it->second.expired() ? all.erase(it) : std::next(it);
        all[camera.get()] = firmware;
    }
    camera->setFirmware({[firmware](const PcieVendorPacket& v) { firmware->vendorOut(v); },
                         [firmware] { firmware->poll(); },
                         [firmware](const PcieVendorPacket& v) { return firmware->vendorIn(v); }});
    return SimBus::instance().plug(fpgawire::kInterfaceClass, card).empty() ? nullptr : card;
}

CooledPcieRecord cooledPcieRecord(const SimDevice& card) {
    const auto* pcie = dynamic_cast<const PcieCard*>(&card);
    std::shared_ptr<PcieCamera> camera = pcie != nullptr ? pcie->camera(0) : nullptr;
    if (!camera) return {};
    std::shared_ptr<CooledPcieFirmware> firmware;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto it = registry().find(camera.get());
        if (it != registry().end()) firmware = it->second.lock();
    }
    return firmware ? firmware->record() : CooledPcieRecord{};
}

}  // namespace sim
