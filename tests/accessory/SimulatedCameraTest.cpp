// The accessory exports against a cooled camera of the 1920 x 1200 family
// (filter wheel, guide port, GPS) that a scan found and the C API opened:
// what each export answers in each state of the camera, and what reaches
// the simulated camera when it is open.
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "sim/bus/CyUsbDriver.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/capture/CaptureFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A control transfer as the camera saw it: request, value, index, length,
// and the data stage of an OUT request (empty for IN).
using Sent = std::tuple<int, int, int, int, Bytes>;

constexpr uint32_t COOLED_K28 = 4004;

class SimulatedCamera : public capturetest::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        h = openStreamingCamera(COOLED_K28);
        ASSERT_NE(h, nullptr);
        driver = std::dynamic_pointer_cast<sim::CyUsbDriver>(plugged);
        ASSERT_NE(driver, nullptr);
        simcam = dynamic_cast<sim::Usb3Camera*>(&driver->function());
        ASSERT_NE(simcam, nullptr);
        driver->log().clear();
    }

    std::vector<Sent> sent() const {
        std::vector<Sent> all;
        for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::Control)) {
            const bool in = (e.requestType & 0x80) != 0;
            all.emplace_back(e.request, e.value, e.index, e.length, in ? Bytes{} : e.data);
        }
        return all;
    }

    zorvex_handle* h = nullptr;
    std::shared_ptr<sim::CyUsbDriver> driver;
    sim::Usb3Camera* simcam = nullptr;
};

enum class SimResult { Standard, LowWord };

struct SimRow {
    const char* name;
    std::function<uint32_t(zorvex_handle*)> call;
    SimResult result;
    uint32_t open;            // the answer of the open camera
    std::vector<Sent> sent;   // what the open camera is sent
    std::function<void()> effect = [] {};  // what the open camera then holds
};

// A missing camera answers 0 and a lost or closed one ZORVEX_ERROR (0 in the
// 16-bit group), all without a transfer; the open camera gets the requests
// the camera class makes of the export, and changes as they say.
TEST_F(SimulatedCamera, ResultsByStateAndWhatReachesTheCamera) {
    simcam->setVendorAnswer(0xB7, 0, 0x3012, {0x12, 0x34});
    char status[2] = {};
    char order[2] = "3";
    uint8_t amplifier = 5;
    uint8_t date[4] = {};
    const SimRow rows[] = {
        {"cooler target", [](zorvex_handle* x) { return ControlZORVEXTemp(x, -10.0); }, SimResult::Standard, 0,
         {{0xF4, 0, 0, 2, {1, 0}}, {0xF3, 0, 0, 3, {1, 0, 107}}}},
        {"guide pulse", [](zorvex_handle* x) { return ControlZORVEXGuide(x, 1, 30); }, SimResult::Standard, 0,
         {{0xC0, 0, 0x40, 1, {0x10}}, {0xC0, 0, 0x40, 1, {0x11}}}},
        {"wheel plugged", [](zorvex_handle* x) { return IsZORVEXCFWPlugged(x); }, SimResult::Standard, 0,
         {{0xC1, 0, 0, 3, {'V', 'R', 'S'}}, {0xC3, 0, 0, 8, {}}}},
        {"wheel status", [&](zorvex_handle* x) { return GetZORVEXCFWStatus(x, status); }, SimResult::Standard, 0,
         {{0xC1, 0, 0, 3, {'N', 'O', 'W'}}, {0xC3, 0, 0, 1, {}}}, [&] { EXPECT_EQ(status[0], '1'); }},
        {"wheel order", [&](zorvex_handle* x) { return SendOrder2ZORVEXCFW(x, order, 1); }, SimResult::Standard, 0,
         {{0xC1, 0, 0, 1, {'3'}}}, [&] { EXPECT_EQ(simcam->wheelPosition(), '3'); }},
        {"I2C write", [](zorvex_handle* x) { return ZORVEXI2CTwoWrite(x, 0x3012, 0xBEEF); }, SimResult::Standard, 0,
         {{0xBB, 0, 0x3012, 2, {0xBE, 0xEF}}}},
        {"I2C read", [](zorvex_handle* x) { return ZORVEXI2CTwoRead(x, 0x3012); }, SimResult::LowWord, 0x1234,
         {{0xB7, 0, 0x3012, 2, {}}}},
        {"vendor request out",
         [&](zorvex_handle* x) { return ZORVEXVendRequestWrite(x, 0xF1, 0, 0, 1, &amplifier); }, SimResult::LowWord, 0,
         {{0xF1, 0, 0, 1, {5}}}, [&] { EXPECT_EQ(simcam->registers().amplifier, 5); }},
        {"vendor request in", [&](zorvex_handle* x) { return ZORVEXVendRequestRead(x, 0xC2, 0, 0, 3, date); },
         SimResult::LowWord, 0, {{0xC2, 0, 0, 3, {}}}, [&] { EXPECT_EQ(Bytes(date, date + 4), (Bytes{24, 3, 15, 0})); }},
        {"FPGA register", [](zorvex_handle* x) { return SetZORVEXWriteFPGA(x, 0, 0x60, 0x7F); }, SimResult::Standard, 0,
         {{0xB9, 0x7F, 0x60, 1, {0}}}, [&] { EXPECT_EQ(simcam->registers().fpga[0x60], 0x7F); }},
        {"second FPGA register", [](zorvex_handle* x) { return SetZORVEXWriteFPGA(x, 1, 0x61, 0x22); },
         SimResult::Standard, 0, {{0xBD, 0x22, 0x61, 1, {0}}}, [&] { EXPECT_EQ(simcam->registers().fpgaAux[0x61], 0x22); }},
        {"no third FPGA", [](zorvex_handle* x) { return SetZORVEXWriteFPGA(x, 2, 0x62, 0x33); }, SimResult::Standard,
         ZORVEX_ERROR, {}},
        {"sensor register: bank in wValue, one byte",
         [](zorvex_handle* x) { return SetZORVEXWriteCMOS(x, 0, 0x0317, 0x015A); }, SimResult::Standard, 0,
         {{0xB8, 0x03, 0x0317, 1, {0x5A}}}, [&] { EXPECT_EQ(simcam->registers().sensorByte(3, 0x0317), 0x5A); }},
        {"GPS role", [](zorvex_handle* x) { return SetZORVEXGPSMasterSlave(x, 1); }, SimResult::LowWord, 0,
         {{0xD8, 1, 0, 1, {0}}}},
        {"type code, not asked of the camera", [](zorvex_handle* x) { return GetZORVEXType(x); }, SimResult::LowWord,
         COOLED_K28, {}},
    };

    char id[ZORVEX_ID_LENGTH] = {};
    ASSERT_EQ(GetZORVEXId(0, id), 0u);
    int other = 0;
    const struct {
        const char* name;
        zorvex_handle* handle;
        std::function<void()> enter;
        uint32_t standard, lowWord;
    } states[] = {
        {"null handle", nullptr, [] {}, 0, 0},
        {"unknown handle", reinterpret_cast<zorvex_handle*>(&other), [] {}, 0, 0},
        {"lost", h, [] { record().status = CAMERA_LOSE; }, ZORVEX_ERROR, 0},
        {"closed", h,
         [&] {
             record().status = CAMERA_ONLINE;
             ASSERT_EQ(CloseZORVEX(h), 0u);
         },
         ZORVEX_ERROR, 0},
        {"open", h,
         [&] {
             ASSERT_EQ(OpenZORVEX(id), h);
             ASSERT_EQ(InitZORVEX(h), 0u);
         },
         0, 0},
    };
    for (const auto& state : states) {
        ASSERT_NO_FATAL_FAILURE(state.enter());
        const bool open = record().isopen.load() != 0 && record().status.load() == CAMERA_ONLINE &&
                          state.handle == h;
        for (const SimRow& row : rows) {
            SCOPED_TRACE(std::string(state.name) + ": " + row.name);
            driver->log().clear();
            const uint32_t expected = open ? row.open : row.result == SimResult::Standard ? state.standard : state.lowWord;
            EXPECT_EQ(row.call(state.handle), row.result == SimResult::LowWord ? expected & 0xFFFF : expected);
            if (open) {
                EXPECT_EQ(sent(), row.sent);
                row.effect();
            } else {
                EXPECT_TRUE(driver->log().entries().empty());
            }
        }
    }
}

// The raw read takes what the camera streams: a transfer ends where a run
// of the sensor does (the first read may catch the end of one under way),
// its sync tail last.
TEST_F(SimulatedCamera, RawBulkReadTakesRunsOfTheStream) {
    const sim::Usb3FrameLayout frame = simcam->layout();
    const uint32_t wholeRun = frame.cols * frame.rows * (frame.depth / 8) + 4;  // the samples and the tail
    Bytes run(wholeRun + 4096);
    uint32_t moved = 0;
    ASSERT_TRUE(capturetest::CallbackRecorder::waitFor(
        [&] {
            driver->log().clear();
            moved = ZORVEXReadUSB_SYNC(h, 0x81, uint32_t(run.size()), run.data(), 2000);
            return moved == wholeRun;
        },
        120000));
    EXPECT_EQ(Bytes(run.begin() + moved - 4, run.begin() + moved), (Bytes{0xEE, 0x11, 0xDD, 0x22}));
    const auto reads = driver->log().entries(sim::LogEntry::Kind::BulkIn);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].endpoint, 0x81);
    EXPECT_EQ(reads[0].bytes, moved);

    driver->log().clear();
    EXPECT_EQ(ZORVEXReadUSB_SYNC(h, 0x86, uint32_t(run.size()), run.data(), 2000), 0u) << "no such endpoint";
    EXPECT_TRUE(driver->log().entries().empty());
}

}  // namespace
