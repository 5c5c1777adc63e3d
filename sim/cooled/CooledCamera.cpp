#include "sim/cooled/CooledCamera.h"

#include <algorithm>

#include "sim/cooled/CooledLevelRamp.h"
#include "sim/cooled/CooledWire.h"
#include "sim/cooled/LaterCooledModels.h"

namespace sim {
namespace {

constexpr uint16_t kRegReadMode = 96;
constexpr double kShortestFrameUs = 1000;
constexpr uint32_t kLargestTaloLevel = (1u << 21) - 1;

constexpr CooledModel twelveBitLive(CooledModel m) {
    m.liveSignificant = 12;
    return m;
}

// Constant: ZORVEX_SIM plugs cameras while the library loads.
constexpr CooledModel kModels[] = {
    oddRowStarts({4062, 0xC601, 1, 9600, 6422, DdrLevelCode::Talo, true, true}),
    oddRowStarts({4063, 0xC601, 0, 9600, 6422, DdrLevelCode::Talo, true, true}),
    {4066, 0xC414, 0, 14304, 10748, DdrLevelCode::Talo, true, false},
    {4067, 0xC414, 1, 14304, 10748, DdrLevelCode::Talo, true, false},
    {4064, 0x0205, 0, 2112, 2048, DdrLevelCode::BigEndian3, false, false, LaneOrder::RowPairs, false, false, false},
    // Their live output carries 12 bits in each 16-bit sample.
    twelveBitLive({4056, 0x4041, 0, 4096, 4118, DdrLevelCode::BigEndian3, true, false, LaneOrder::Lanes512, false,
                   true, false}),
    twelveBitLive({4073, 0x4043, 0, 4096, 4118, DdrLevelCode::Talo, true, false, LaneOrder::Lanes512, false, true,
                   false}),
    {4055, 0x2021, 0, 4096, 2048, DdrLevelCode::BigEndian3, true, false, LaneOrder::Lanes512, false, true, false, true},
    {4054, 0xC295, 0, 4212, 2850, DdrLevelCode::LittleEndian3, false, false, LaneOrder::RowPairSwap, true, false, true,
     false, 0, true, 32, 57},
    // The header follows FPGA 56 (the GPS setting): the library writes 142 at every start.
    {4058, 0x4203, 0, 4096, 2048, DdrLevelCode::BigEndian3, true, false, LaneOrder::Lanes16, false, true, true, false,
     0, false, 0, 0, true, 56},
    // Reads on endpoint 0x82; its class never switches the DDR, which buffers every single shot.
    {4059, 0x6061, 0, 7936, 6134, DdrLevelCode::BigEndian3, true, true, LaneOrder::Lanes8Permuted, false, true, false,
     false, 0, false, 0, 0, false, 142, 0x82},
    // Live mode reads the A2 rows only; single frames are the whole output,
    // which the DDR always buffers.
    {4057, 0xC551, 0, 2496, 2080, DdrLevelCode::BigEndian3, false, false, LaneOrder::None, true, false, false, false,
     0, true},
    // No window command: it sends its whole output. FPGA 57 falling from 1
    // to 0 while 98 is 1 takes a shot, which the DDR always buffers; levels
    // in 4-byte units.
    {4060, 0xC412, 0, 14304, 10748, DdrLevelCode::Raw, false, false, LaneOrder::None, false, true, false, false, 0,
     false, 0, 57, false, 142, 0x81, 1, 0, 98, false},
};

class CooledFamily : public Usb3Family {
public:
    CooledFamily(const CooledModel& model, std::shared_ptr<CooledLevelRamp> ramp)
        : model_(model), ramp_(std::move(ramp)) {}

    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length > 0) regs.setSensor(setup.value, setup.index, data[0]);
    }
    bool running(const Usb3Registers&) const override { return true; }
    double framePeriodUs(const Usb3Registers& regs) const override {
        const std::vector<uint8_t>* a3 = block(regs, cooledwire::kExposureBlock);
        return std::max(a3 != nullptr ? double(bigEndian(*a3, 1, 4)) : 0, kShortestFrameUs);
    }
    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        const bool half = model_.halfWidthModes && (regs.fpga[kRegReadMode] == 1 || regs.fpga[kRegReadMode] == 2);
        l.cols = half || halfByStartCode(regs) ? model_.width / 2 : model_.width;
        const bool windowed = model_.windowed && !(model_.singleWhole && singleMode(regs));
        const std::vector<uint8_t>* a2 = windowed ? block(regs, cooledwire::kRowsBlock) : nullptr;
        l.rows = a2 != nullptr ? bigEndian(*a2, 6, 2) : windowed ? 0 : model_.height;
        l.originY = a2 != nullptr ? windowFirstRow(model_, bigEndian(*a2, 8, 2)) : 0;
        const std::vector<uint8_t>* a7 = block(regs, cooledwire::kDepthBlock);
        l.depth = a7 != nullptr ? (a7->size() > 1 && (*a7)[1] == 1 ? 16 : 8) : (singleMode(regs) ? 16 : 8);
        l.significantBits = l.depth == 16 && !singleMode(regs) ? model_.liveSignificant : l.depth;
        l.gps = regs.fpga[model_.gpsRegister] == 1;
        l.gpsOffset = cooledwire::kGpsOffset;
        l.counterHead = model_.counterHead;
        return l;
    }
    bool fpgaTimed() const override { return true; }
    bool takesCommandBlocks() const override { return true; }
    Usb3DdrSettings ddr() const override { return {true, unit(), 1, model_.ddrLead}; }
    bool singleMode(const Usb3Registers& regs) const override {
        const std::vector<uint8_t>* a0 = block(regs, cooledwire::kModeBlock);
        if (a0 == nullptr || a0->size() < 2) return false;
        return model_.startCodes ? ((*a0)[1] & 1) != 0 : (*a0)[1] == 1;
    }
    bool ddrBuffering(const Usb3Registers& regs) const override {
        if (!model_.ddrSwitch) return true;
        const std::vector<uint8_t>* a9 = block(regs, cooledwire::kDdrBlock);
        return a9 != nullptr && a9->size() > 1 && (*a9)[1] != 0;
    }
    // The sensor runs once its mode and window are programmed.
    bool runOn(const Usb3Registers& regs) const override {
        return block(regs, cooledwire::kModeBlock) != nullptr &&
               (!model_.windowed || (model_.singleWhole && singleMode(regs)) ||
                block(regs, cooledwire::kRowsBlock) != nullptr);
    }
    bool fpgaTakesShot(const Usb3Registers& regs, uint16_t reg, uint8_t before, uint8_t now) const override {
        const bool shot = model_.primeRegister != 0 && reg == model_.primeRegister && before == model_.primeBefore &&
                          now == model_.primeAfter && (model_.armRegister == 0 || regs.fpga[model_.armRegister] == 1);
        if (shot) ramp_->restart();
        return shot;
    }
    bool interleaved() const override { return model_.lanes != LaneOrder::None; }
    void samplePlace(const Usb3FrameLayout& l, uint32_t s, uint32_t* col, uint32_t* row) const override {
        lanePlace(model_.lanes, l, s, col, row);
    }
    uint32_t placePeriod(const Usb3FrameLayout& l) const override { return lanePeriod(model_.lanes, l); }
    bool shotOnRunStart() const override { return false; }
    bool runStartRestartsCounter() const override { return true; }
    bool runStopRestartsStream() const override { return true; }
    bool commandBlock(Usb3Registers& regs, const uint8_t* data, size_t n) const override {
        if (n == 0) return false;
        regs.commands[data[0]].assign(data, data + n);
        // A mode change sets its own depth; a later A7 overrides it.
        if (data[0] == cooledwire::kModeBlock) regs.commands.erase(cooledwire::kDepthBlock);
        const bool shot = data[0] == cooledwire::kStartBlock && model_.startBlock;
        if (shot) ramp_->restart();
        return shot;
    }
    void putDdrLevel(uint32_t held, uint8_t* data, size_t length) const override {
        const uint32_t level = ramp_->report(held);
        switch (model_.level) {
            case DdrLevelCode::BigEndian3: Usb3Family::putDdrLevel(level, data, length); return;
            case DdrLevelCode::LittleEndian3:
                for (size_t i = 0; i < 3; ++i) {
                    data[i] = static_cast<uint8_t>(std::min(level, kLargest3ByteLevel) >> (8 * i));
                }
                return;
            case DdrLevelCode::Talo:
            case DdrLevelCode::Raw: {
                // TALO: bits 6..26 hold the level.
                const uint32_t v = model_.level == DdrLevelCode::Talo ? std::min(level, kLargestTaloLevel) << 6 : level;
                for (size_t i = 0; i < std::min<size_t>(length, 4); ++i) data[i] = static_cast<uint8_t>(v >> (8 * i));
                return;
            }
        }
    }

private:
    static const std::vector<uint8_t>* block(const Usb3Registers& regs, uint8_t kind) {
        auto it = regs.commands.find(kind);
        return it != regs.commands.end() ? &it->second : nullptr;
    }
    bool halfByStartCode(const Usb3Registers& regs) const {
        const std::vector<uint8_t>* a0 = model_.startCodes ? block(regs, cooledwire::kModeBlock) : nullptr;
        return a0 != nullptr && a0->size() > 1 && (*a0)[1] < 2;
    }
    uint32_t unit() const {
        switch (model_.level) {
            case DdrLevelCode::Raw: return 4;
            case DdrLevelCode::LittleEndian3: return 512;
            default: return 2048;
        }
    }

    const CooledModel model_;
    const std::shared_ptr<CooledLevelRamp> ramp_;
};

}  // namespace

const CooledModel* findCooledModel(uint32_t typeCode) {
    for (const CooledModel& m : kModels) {
        if (m.type == typeCode) return &m;
    }
    return findLaterCooledModel(typeCode);
}

std::shared_ptr<Usb3Camera> makeCooledCamera(uint32_t typeCode) {
    const CooledModel* m = findCooledModel(typeCode);
    return m != nullptr ? makeCooledCamera(*m) : nullptr;
}

std::shared_ptr<Usb3Camera> makeCooledCamera(const CooledModel& model) {
    const CooledModel* m = &model;
    Usb3CameraConfig config;
    config.productId = m->product;
    config.colour = m->colour;
    config.cooler = true;
    config.filterWheel = true;
    config.streamEndpoint = m->bulkIn;
    auto ramp = std::make_shared<CooledLevelRamp>();
    config.family = std::make_shared<const CooledFamily>(*m, ramp);
    auto camera = Usb3Camera::make(std::move(config));
    registerCooledLevelRamp(*camera, ramp);
    camera->setVendorAnswer(cooledwire::kInfo, 0, cooledwire::kInfoHumiditySensor,
                            {uint8_t(m->humiditySensor ? 1 : 0)});
    camera->setVendorAnswer(cooledwire::kInfo, 0, cooledwire::kInfoPressureSensor,
                            {uint8_t(m->pressureSensor ? 1 : 0)});
    camera->setVendorAnswer(cooledwire::kInfo, 0, cooledwire::kInfoHumidity, twoBytes(kCooledHumidityHundredths));
    camera->setVendorAnswer(cooledwire::kInfo, 0, cooledwire::kInfoPressure, twoBytes(kCooledPressureTenths));
    camera->setVendorAnswer(cooledwire::kInfo, 0, cooledwire::kInfoVersion, {m->partialInfo});
    return camera;
}

}  // namespace sim
