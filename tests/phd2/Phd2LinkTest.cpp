// The dither link against a fake guider on the loopback address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "tests/phd2/FakeGuider.h"
#include "tests/support/LogCapture.h"
#include "zorvex.h"

namespace {

using phd2test::eventLine;
using phd2test::FakeGuider;
using phd2test::Peer;

const std::string VERSION =
    "{\"Event\":\"Version\",\"Timestamp\":1718000000.1,\"Host\":\"OBS\",\"Inst\":1,\"PHDVersion\":\"2.6.13\","
    "\"PHDSubver\":\"\",\"OverlapSupport\":true,\"MsgVersion\":1}\r\n";
const std::string REPLY = "{\"jsonrpc\":\"2.0\",\"result\":0,\"id\":42}\r\n";

class Phd2Link : public ::testing::Test {
protected:
    void TearDown() override { DisConnect2PHD2(); }
    test::LogCapture log;
};

TEST_F(Phd2Link, ConnectSkipsLinesUntilTheVersionEvent) {
    bool closed = false;
    FakeGuider guider({[&](Peer& peer) {
        peer.send(eventLine("AppState"));
        peer.send("not json at all\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.send(VERSION);
        peer.send(eventLine("LoopingExposures"));
        closed = peer.closedByClient();
    }});
    EXPECT_EQ(Connect2PHD2(), 0);
    EXPECT_TRUE(log.contains("ZORVEX|DITHERCONTROL|ParseChildValueString|Error before: [not json at all"));
    char event[64] = {};
    EXPECT_EQ(CheckPHD2Status(event), 0);
    EXPECT_STREQ(event, "LoopingExposures") << "the lines up to the Version event were consumed, no more";
    EXPECT_EQ(DisConnect2PHD2(), 0);
    guider.finish();
    EXPECT_TRUE(closed);
}

TEST_F(Phd2Link, DitherSendsItsRequestAndReturnsAtTheReply) {
    std::string request;
    FakeGuider guider({[&](Peer& peer) {
        peer.send(VERSION);
        request = peer.readLine();
        peer.send(eventLine("GuideStep"));
        peer.send("{\"Event\": broken\r\n");
        peer.send(eventLine("StarSelected"));
        peer.send(REPLY);
        peer.send(eventLine("SettleBegin"));
        peer.closedByClient();
    }});
    ASSERT_EQ(Connect2PHD2(), 0);
    EXPECT_EQ(ControlPHD2Dither(3, 1.5), 0);
    EXPECT_TRUE(log.contains("ZORVEX|DITHERCONTROL|ParseChildString|Error before: ["));
    char event[64] = {};
    EXPECT_EQ(CheckPHD2Status(event), 0);
    EXPECT_STREQ(event, "SettleBegin") << "the line after the reply is left for the caller";
    DisConnect2PHD2();
    guider.finish();
    EXPECT_EQ(request,
              "{\"method\": \"dither\", \"params\": [3, false, {\"pixels\": 1.5, \"time\": 8, \"timeout\": 180}], "
              "\"id\": 42}\r\n");
}

// A pixel amount that is no number would make the request no JSON: it is
// refused before anything is sent, so the guider's first line is the next
// good request.
TEST_F(Phd2Link, PixelsAreSentWithOneDecimalAndOnlyWhenFinite) {
    std::string request;
    FakeGuider guider({[&](Peer& peer) {
        peer.send(VERSION);
        request = peer.readLine();
        peer.send(REPLY);
        peer.closedByClient();
    }});
    ASSERT_EQ(Connect2PHD2(), 0);
    for (const double pixels : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(ControlPHD2Dither(3, pixels), 1) << pixels;
    }
    EXPECT_EQ(ControlPHD2Dither(-2, 0.26), 0);
    DisConnect2PHD2();
    guider.finish();
    EXPECT_NE(request.find("\"params\": [-2, false, {\"pixels\": 0.3, "), std::string::npos) << request;
}

// Each misbehaviour ends the export with 1; the link is then closed and
// the next connection starts clean.
TEST_F(Phd2Link, MisbehavingGuiderFailsTheExport) {
    enum class Step { Connect, Check, Dither };
    const std::string overlong = "{\"Event\":\"" + std::string(5000, 'a') + "\"}\r\n";
    const struct {
        const char* name;
        Step step;
        std::string lines;  // sent once the step is reached
        bool keepOpen;      // else the guider closes right after the lines
    } rows[] = {
        {"closes before the Version event", Step::Connect, eventLine("AppState"), false},
        {"over-long line before the Version event", Step::Connect, overlong, true},
        {"first member is a number", Step::Connect, "{\"Event\":5}\r\n", true},
        {"object without members", Step::Connect, "{}\r\n", true},
        {"array instead of an object", Step::Connect, "[\"Version\"]\r\n", true},
        {"closes instead of an event", Step::Check, "", false},
        {"over-long event line", Step::Check, overlong, true},
        {"event line that does not parse", Step::Check, "{\"Event\":\r\n", true},
        {"event name is no string", Step::Check, "{\"Event\":null}\r\n", true},
        {"closes instead of the reply", Step::Dither, eventLine("GuideStep"), false},
        {"over-long line before the reply", Step::Dither, overlong, true},
        {"line without members before the reply", Step::Dither, "[42]\r\n", true},
        {"refuses the dither",
         Step::Dither, "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":1,\"message\":\"cannot dither\"},\"id\":42}\r\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeGuider guider({[&](Peer& peer) {
            if (row.step != Step::Connect) peer.send(VERSION);
            if (row.step == Step::Dither) peer.readLine();
            peer.send(row.lines);
            if (row.keepOpen) peer.closedByClient();
        }});
        char event[64] = {};
        if (row.step == Step::Connect) {
            EXPECT_EQ(Connect2PHD2(), 1);
            EXPECT_EQ(CheckPHD2Status(event), 1) << "a failed connection is not left open";
        } else {
            ASSERT_EQ(Connect2PHD2(), 0);
            EXPECT_EQ(row.step == Step::Check ? CheckPHD2Status(event) : ControlPHD2Dither(1, 2.0), 1);
        }
        DisConnect2PHD2();
        guider.finish();
    }
}

TEST_F(Phd2Link, EventNameIsCutToTheBufferTheHeaderPromises) {
    const std::string name(100, 'n');
    FakeGuider guider({[&](Peer& peer) {
        peer.send(VERSION);
        peer.send(eventLine(name));
        peer.closedByClient();
    }});
    ASSERT_EQ(Connect2PHD2(), 0);
    EXPECT_EQ(CheckPHD2Status(nullptr), 1);
    char event[80];
    std::memset(event, 0xEE, sizeof event);
    EXPECT_EQ(CheckPHD2Status(event), 0);
    EXPECT_EQ(std::string(event), name.substr(0, 63));
    for (size_t i = 64; i < sizeof event; ++i) EXPECT_EQ(static_cast<uint8_t>(event[i]), 0xEE) << i;
    DisConnect2PHD2();
    guider.finish();
}

TEST_F(Phd2Link, SecondConnectClosesTheFirstConnection) {
    bool firstClosed = false;
    FakeGuider guider({[&](Peer& peer) {
                           peer.send(VERSION);
                           firstClosed = peer.closedByClient();
                       },
                       [&](Peer& peer) {
                           peer.send(VERSION);
                           peer.closedByClient();
                       }});
    ASSERT_EQ(Connect2PHD2(), 0);
    ASSERT_EQ(Connect2PHD2(), 0);
    DisConnect2PHD2();
    guider.finish();
    EXPECT_TRUE(firstClosed);
    EXPECT_EQ(guider.accepted(), 2u);
}

TEST_F(Phd2Link, WithoutAGuiderEveryExportFails) {
    char event[64] = {};
    EXPECT_EQ(CheckPHD2Status(event), 1);
    EXPECT_EQ(ControlPHD2Dither(3, 1.5), 1);
    EXPECT_EQ(PausePHD2Dither(), 0);
    EXPECT_EQ(DisConnect2PHD2(), 0);

    // A loopback port nobody listens on.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(s);
    ::setenv("ZORVEX_PHD2_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
    EXPECT_EQ(Connect2PHD2(), 1);
    EXPECT_EQ(ControlPHD2Dither(3, 1.5), 1);
}

// A disconnect from another thread ends a read that waits on the guider at
// once, long before the read's own time limit.
TEST_F(Phd2Link, DisconnectWakesAWaitingExport) {
    platform::clock::setScale(4);  // the time limit is 15 s of real time: a hang still ends the test
    const struct {
        const char* name;
        int32_t (*wait)();
        bool sends;  // a request line before the wait
    } rows[] = {
        {"event read",
         [] {
             char event[64] = {};
             return CheckPHD2Status(event);
         },
         false},
        {"dither reply", [] { return ControlPHD2Dither(3, 1.5); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool closed = false;
        FakeGuider guider({[&](Peer& peer) {
            peer.send(VERSION);
            if (row.sends) peer.readLine();
            closed = peer.closedByClient();
        }});
        ASSERT_EQ(Connect2PHD2(), 0);
        std::promise<void> started;
        std::future<int32_t> result = std::async(std::launch::async, [&] {
            started.set_value();
            return row.wait();
        });
        started.get_future().wait();
        // Either order is right: the export fails whether it is already
        // waiting or finds the link closed; the pause lets it wait first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(DisConnect2PHD2(), 0);
        EXPECT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(result.get(), 1);
        guider.finish();
        EXPECT_TRUE(closed) << "the guider saw the connection end";
    }
}

// Only plain digits naming a port count; anything else is the guider's own
// port 4400, where this guider listens.
TEST_F(Phd2Link, MalformedPortFallsBackToTheGuidersPort) {
    const char* values[] = {"-18446744073709551615", "18446744073709551617", "+4401", " 4401", "4401 ",
                            "0x1131",                "0",                    "65536", "99999999999999999999",
                            "abc",                   ""};
    std::vector<phd2test::FakeGuider::Script> scripts;
    for (size_t i = 0; i < std::size(values); ++i) {
        scripts.push_back([](Peer& peer) {
            peer.send(VERSION);
            peer.closedByClient();
        });
    }
    std::unique_ptr<FakeGuider> guider;
    try {
        guider = std::make_unique<FakeGuider>(std::move(scripts), 4400);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "port 4400 is in use on this machine";
    }
    for (const char* value : values) {
        SCOPED_TRACE(value);
        ::setenv("ZORVEX_PHD2_PORT", value, 1);
        EXPECT_EQ(Connect2PHD2(), 0);
        DisConnect2PHD2();
    }
    guider->finish();
    EXPECT_EQ(guider->accepted(), std::size(values));
}

// A guider that stays silent fails the waiting export after the library's
// time limit (on the platform clock, sped up here) instead of holding it.
TEST_F(Phd2Link, SilentGuiderEndsTheWait) {
    platform::clock::setScale(2000);
    FakeGuider guider({[&](Peer& peer) { peer.closedByClient(); },
                       [&](Peer& peer) {
                           peer.send(VERSION);
                           peer.closedByClient();
                       }});
    EXPECT_EQ(Connect2PHD2(), 1);
    ASSERT_EQ(Connect2PHD2(), 0);
    char event[64] = {};
    EXPECT_EQ(CheckPHD2Status(event), 1);
    DisConnect2PHD2();
    guider.finish();
}

}  // namespace
