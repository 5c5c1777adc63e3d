// The burst, frame-counter and raw register slots of the four lane cameras
// that have them, as the camera receives them: burst values and idle on the
// auxiliary bank (request 0xBD), the count function, the counter pulse and
// the patch number on the BURST_FPGA (0xB9), a sensor write (0xB8, wValue 0x81,
// the value's low byte as data) on the 4096 x 4118 models only. The camera
// is opened, not initialised; the PCIe model answers through its card.
#include <functional>

#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

// A register write: request, wValue, wIndex and, for a sensor write, its data byte.
struct BurstWrite {
    uint8_t request;
    uint16_t value, index;
    uint8_t data;
    bool operator==(const BurstWrite& o) const {
        return request == o.request && value == o.value && index == o.index && data == o.data;
    }
};

void PrintTo(const BurstWrite& w, std::ostream* os) {
    *os << std::hex << int(w.request) << ":" << w.value << "@" << w.index << "=" << int(w.data);
}

constexpr uint8_t BURST_FPGA = 0xB9, BURST_AUX = 0xBD, BURST_SENSOR = 0xB8;
constexpr uint16_t BURST_SENSOR_VALUE = 0x81;

struct BurstSlotCall {
    const char* name;
    std::function<uint32_t(zorvex_handle*)> call;
    uint32_t result;
    std::vector<BurstWrite> sent;
};

const std::vector<BurstWrite> BURST_COUNTER_PULSE = {{BURST_FPGA, 0, 35, 0}, {BURST_FPGA, 1, 35, 0}};

std::vector<BurstSlotCall> burstSlots() {
    std::vector<BurstWrite> idle = {{BURST_AUX, 0, 8, 0}};
    idle.insert(idle.end(), BURST_COUNTER_PULSE.begin(), BURST_COUNTER_PULSE.end());
    return {
        {"start whole in wValue, end in two bytes",
         [](zorvex_handle* h) { return SetZORVEXBurstModeStartEnd(h, 0x1234, 0x5678); }, 0,
         {{BURST_AUX, 0x1234, 131, 0}, {BURST_AUX, 0x56, 132, 0}, {BURST_AUX, 0x78, 133, 0}}},
        {"count function on", [](zorvex_handle* h) { return EnableZORVEXBurstCountFun(h, 1); }, 0,
         {{BURST_FPGA, 1, 141, 0}}},
        {"count function 2 is off", [](zorvex_handle* h) { return EnableZORVEXBurstCountFun(h, 2); }, 0,
         {{BURST_FPGA, 0, 141, 0}}},
        {"burst mode on", [](zorvex_handle* h) { return EnableZORVEXBurstMode(h, 1); }, 0, {{BURST_AUX, 1, 130, 0}}},
        {"burst mode off", [](zorvex_handle* h) { return EnableZORVEXBurstMode(h, 0); }, 0, {{BURST_AUX, 0, 130, 0}}},
        {"frame counter", [](zorvex_handle* h) { return ResetZORVEXFrameCounter(h); }, 0, BURST_COUNTER_PULSE},
        {"idle holds, then the counter restarts", [](zorvex_handle* h) { return SetZORVEXBurstIDLE(h); }, 0, idle},
        {"idle released", [](zorvex_handle* h) { return ReleaseZORVEXBurstIDLE(h); }, 0, {{BURST_AUX, 1, 8, 0}}},
        {"patch number, most significant byte first",
         [](zorvex_handle* h) { return SetZORVEXBurstModePatchNumber(h, 0x01020304); }, 0,
         {{BURST_FPGA, 1, 41, 0}, {BURST_FPGA, 2, 42, 0}, {BURST_FPGA, 3, 43, 0}, {BURST_FPGA, 4, 44, 0}}},
        {"anti-RBI: none", [](zorvex_handle* h) { return SetZORVEXEnableLiveModeAntiRBI(h, 0xABCD); }, ZORVEX_ERROR,
         {}},
        {"raw BURST_FPGA write", [](zorvex_handle* h) { return SetZORVEXWriteFPGA(h, 0, 0x20, 0xAB); }, 0,
         {{BURST_FPGA, 0xAB, 0x20, 0}}},
        {"raw auxiliary write", [](zorvex_handle* h) { return SetZORVEXWriteFPGA(h, 1, 0x21, 0xCD); }, 0,
         {{BURST_AUX, 0xCD, 0x21, 0}}},
        {"raw write to a third bank: refused", [](zorvex_handle* h) { return SetZORVEXWriteFPGA(h, 2, 0x20, 1); },
         ZORVEX_ERROR, {}},
    };
}

BurstSlotCall burstSensorWrite(bool sends) {
    const auto call = [](zorvex_handle* h) { return SetZORVEXWriteCMOS(h, 7, 0x3012, 0x1AB); };
    if (sends) {
        return {"sensor write, any number, the value's low byte", call, 0,
                {{BURST_SENSOR, BURST_SENSOR_VALUE, 0x3012, 0xAB}}};
    }
    return {"sensor write: none", call, ZORVEX_ERROR, {}};
}

struct BurstSlotModel {
    const char* name;
    const Model* model;
    const PcieModel* pcie;
    bool sensorWrites;
};

const BurstSlotModel BURST_SLOT_MODELS[] = {
    {"K32PRO", &K32PRO, nullptr, false},
    {"K93", &K93, nullptr, true},
    {"K93PRO", &K93PRO, nullptr, true},
    {"K93PROPcie", nullptr, &K93PRO_PCIE, true},
    {"K39", &K39, nullptr, false},
};

class CooledBurstSlotsLargeSensor : public LargeCooled, public ::testing::WithParamInterface<BurstSlotModel> {
protected:
    void openCamera() {
        const BurstSlotModel& m = GetParam();
        if (m.pcie == nullptr) {
            ASSERT_NO_FATAL_FAILURE(plugAndOpen(m.model->type, "0123"));
            ASSERT_EQ(std::string(id).rfind(m.model->prefix, 0), 0u) << id;
            return;
        }
        device = sim::plugCooledPcieCamera(m.pcie->product, m.pcie->colour, {0x01, 0x23});
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        ASSERT_EQ(std::string(id).rfind(m.pcie->prefix, 0), 0u) << id;
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
    }

    // The register writes the camera has received so far.
    std::vector<BurstWrite> received() const {
        std::vector<BurstWrite> out;
        if (GetParam().pcie != nullptr) {
            for (const sim::CooledPcieWrite& w : sim::cooledPcieRecord(*device).writes) {
                out.push_back({w.request, w.value, w.index, w.request == BURST_SENSOR ? w.data : uint8_t{0}});
            }
            return out;
        }
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request != BURST_FPGA && e.request != BURST_AUX && e.request != BURST_SENSOR) continue;
            const uint8_t data = e.request == BURST_SENSOR && !e.data.empty() ? e.data[0] : 0;
            out.push_back({e.request, e.value, e.index, data});
        }
        return out;
    }
};

TEST_P(CooledBurstSlotsLargeSensor, EachSlotSendsItsRegisters) {
    ASSERT_NO_FATAL_FAILURE(openCamera());
    std::vector<BurstSlotCall> calls = burstSlots();
    calls.push_back(burstSensorWrite(GetParam().sensorWrites));
    for (const BurstSlotCall& c : calls) {
        SCOPED_TRACE(c.name);
        const size_t before = received().size();
        EXPECT_EQ(c.call(h), c.result);
        const std::vector<BurstWrite> all = received();
        const auto first = all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size()));
        EXPECT_EQ(std::vector<BurstWrite>(first, all.end()), c.sent);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CooledBurstSlotsLargeSensor, ::testing::ValuesIn(BURST_SLOT_MODELS),
                         [](const ::testing::TestParamInfo<BurstSlotModel>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
