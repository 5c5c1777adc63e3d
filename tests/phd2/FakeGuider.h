// A stand-in for the PHD2 guider's event server on the loopback address:
// it accepts connections one after another and runs one script per
// connection on its own thread. Every wait is bounded, so a test that goes
// wrong fails instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace phd2test {

// The guider's side of one connection.
class Peer {
public:
    explicit Peer(int socket) : socket_(socket) {}
    void send(const std::string& bytes);
    // The next line with its line feed; empty when the client closed the
    // connection or sent nothing for a few seconds.
    std::string readLine();
    // True when the client closed the connection within a few seconds.
    bool closedByClient();

private:
    int socket_;
};

class FakeGuider {
public:
    using Script = std::function<void(Peer&)>;

    // Listens on `port` of the loopback address (an ephemeral one for 0) and
    // points the library at it (ZORVEX_PHD2_PORT). Connection i runs
    // scripts[i], then is closed. Throws when the port cannot be had.
    explicit FakeGuider(std::vector<Script> scripts, uint16_t port = 0);
    ~FakeGuider();
    FakeGuider(const FakeGuider&) = delete;
    FakeGuider& operator=(const FakeGuider&) = delete;

    uint16_t port() const { return port_; }
    // Waits until every script ran; the connections they ended are closed.
    void finish();
    // Connections accepted so far (read after finish()).
    size_t accepted() const { return accepted_; }

private:
    void serve(std::vector<Script> scripts);

    int listener_ = -1;
    uint16_t port_ = 0;
    size_t accepted_ = 0;
    std::thread thread_;
};

// Event lines as the guider sends them.
std::string eventLine(const std::string& event);

}  // namespace phd2test
