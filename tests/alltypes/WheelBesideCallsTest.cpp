// The filter wheel and the calls that answer for their own transfers. An
// order the camera did not take answers an error whichever export sent it,
// and the same order sent again reaches the camera. A moving wheel does not
// answer the status polls (its reply stalls until it stands): a program
// polling it on one thread while another sets the gain or reads live frames
// fails none of those, and the reads send the camera nothing again.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace {

constexpr uint8_t WHEEL_REPLY = 0xC3;
constexpr int ORDER_FAILS_ALWAYS = 1 << 30;
// A slot every wheel here has, away from the first where it stands.
constexpr char ORDERED_SLOT = '3';

enum class OrderCall { Export, Control };

struct WheelOrderRow {
    const char* name;
    uint32_t type;
    uint8_t orderRequest;  // the vendor request that carries an order
    OrderCall call;
};

void PrintTo(const WheelOrderRow& r, std::ostream* os) { *os << r.type; }

std::vector<WheelOrderRow> wheelOrderRows() {
    struct Camera {
        const char* name;
        uint32_t type;
        uint8_t orderRequest;
    };
    const Camera cameras[] = {
        {"K28CooledUsb3", 4004, 0xC1},          // CyUSB: a failed request is recovered and answered as sent
        {"K59StreamedCcd", 899, 0xC1},          // the slot's number
        {"K71AStreamedCcd", 900, 0xD0},         // the slot's character
        {"K12OlderCcdWinUsb", 895, 0xC1},       // WinUSB
        {"K26FUsb2", 3013, 0xD0},               // the small cooled camera
        {"K42CPcieLargeSensor", 1712899587, 0xC1},  // through the card's tunnel
    };
    std::vector<WheelOrderRow> out;
    for (const Camera& c : cameras) {
        out.push_back({c.name, c.type, c.orderRequest, OrderCall::Export});
        out.push_back({c.name, c.type, c.orderRequest, OrderCall::Control});
    }
    return out;
}

class WheelOrderNotTaken : public test::CameraApiFixture, public ::testing::WithParamInterface<WheelOrderRow> {
protected:
    uint32_t order(char slot) {
        if (GetParam().call == OrderCall::Control) return SetZORVEXParam(h, CONTROL_CFWORDER, slot);
        char text[] = {slot, 0};
        return SendOrder2ZORVEXCFW(h, text, 1);
    }
    // Orders sent since the log was cleared: those the camera took, or not.
    size_t orders(bool taken) const {
        size_t n = 0;
        for (const sim::LogEntry& e : controls(GetParam().orderRequest)) {
            n += (e.requestType & 0x80) == 0 && e.length == 1 && (e.status == 0) == taken;
        }
        return n;
    }
};

// SendOrder2ZORVEXCFW and SetZORVEXParam(CONTROL_CFWORDER) answer an order
// the camera did not take alike: an error. The same order once the camera
// answers goes out.
TEST_P(WheelOrderNotTaken, AnswersAnErrorAndTheSameOrderGoesOutAgain) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(20);  // the recovery's and the wheel's pauses
    device->faults().failControl(GetParam().orderRequest, ORDER_FAILS_ALWAYS);
    EXPECT_EQ(order(ORDERED_SLOT), ZORVEX_ERROR) << "the camera took no order";
    EXPECT_GT(orders(false), 0u) << "the order was not tried";
    EXPECT_EQ(orders(true), 0u);
    device->faults().clear();
    device->log().clear();
    EXPECT_EQ(order(ORDERED_SLOT), 0u);
    EXPECT_EQ(orders(true), 1u) << "the order sent again did not reach the camera";
}

INSTANTIATE_TEST_SUITE_P(Types, WheelOrderNotTaken, ::testing::ValuesIn(wheelOrderRows()),
                         [](const ::testing::TestParamInfo<WheelOrderRow>& info) {
                             return std::string(info.param.name) +
                                    (info.param.call == OrderCall::Export ? "Export" : "Control");
                         });

// Cameras whose status poll asks the wheel's reply by request 0xC3.
struct PolledWheelRow {
    const char* name;
    uint32_t type;
};

void PrintTo(const PolledWheelRow& r, std::ostream* os) { *os << r.type; }

const PolledWheelRow POLLED_WHEELS[] = {{"K28Cooled", 4004}, {"K96Cooled", 4028}};

class WheelPollsBesideCallsThreaded : public test::CameraApiFixture,
                                      public ::testing::WithParamInterface<PolledWheelRow> {
protected:
    void SetUp() override {
        test::CameraApiFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
        ASSERT_NE(simcam, nullptr);
    }

    // Keeps the wheel moving between its first and last slots while a
    // thread of its own polls its status, as a program's wheel window does,
    // and makes `call` beside them until it has made `calls` that answered
    // 0 and the wheel left as many polls unanswered.
    void besideFailingPolls(const std::function<bool()>& call, int calls) {
        const char first = '1', last = static_cast<char>(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM) + '0');
        ASSERT_GT(last, first);
        device->log().clear();
        std::atomic<bool> done{false};
        std::thread poller([&] {
            char status = 0;
            while (!done) GetZORVEXCFWStatus(h, &status);
        });
        char next = last;
        int answered = 0;
        const DWORD start = timeGetTime();
        while (answered < calls || unansweredPolls() < size_t(calls)) {
            if (double(timeGetTime() - start) > test::CAMERA_PATIENCE_MS) {
                ADD_FAILURE() << answered << " calls answered 0, " << unansweredPolls() << " polls unanswered";
                break;
            }
            if (!simcam->wheelMoving()) {
                EXPECT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, next), 0u);
                next = next == last ? first : last;
            }
            answered += call();
        }
        done = true;
        poller.join();
    }
    // The polls the moving wheel did not answer since the log was cleared.
    size_t unansweredPolls() const {
        size_t n = 0;
        for (const sim::LogEntry& e : controls(WHEEL_REPLY)) n += e.status != 0;
        return n;
    }
    // Control writes other than the wheel's orders and queries since the
    // log was cleared.
    size_t writesBesideTheWheel() const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            n += (e.requestType & 0x80) == 0 && e.request != 0xC1;
        }
        return n;
    }
};

constexpr int CALLS_BESIDE_POLLS = 10;

// Each gain set while the polls fail answers 0.
TEST_P(WheelPollsBesideCallsThreaded, SettersAnswerZero) {
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    const double gains[] = {min + std::floor((max - min) / 4), min + std::floor((max - min) / 2)};
    size_t n = 0;
    ASSERT_NO_FATAL_FAILURE(besideFailingPolls(
        [&] {
            const uint32_t set = SetZORVEXParam(h, CONTROL_GAIN, gains[n++ % 2]);
            EXPECT_EQ(set, 0u) << "set " << n << " beside the failing polls";
            return set == 0;
        },
        CALLS_BESIDE_POLLS));
}

// Live frames come while the polls fail, and no read sends the camera again
// what it holds.
TEST_P(WheelPollsBesideCallsThreaded, LiveReadsDeliverAndSendNothing) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    uint8_t* buffer = frameBuffer();
    ASSERT_NO_FATAL_FAILURE(besideFailingPolls(
        [&] { return GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer) == 0; },
        CALLS_BESIDE_POLLS));
    EXPECT_EQ(writesBesideTheWheel(), 0u) << "a read sent again what the camera held";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, WheelPollsBesideCallsThreaded, ::testing::ValuesIn(POLLED_WHEELS),
                         [](const ::testing::TestParamInfo<PolledWheelRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
