#include "tests/phd2/FakeGuider.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace phd2test {
namespace {

constexpr int WAIT_MS = 5000;  // real time: the fake must not depend on the library's clock

bool readable(int socket) {
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, WAIT_MS) > 0;
}

}  // namespace

void Peer::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<size_t>(sent);
    }
}

std::string Peer::readLine() {
    std::string line;
    char byte = 0;
    while (byte != '\n') {
        if (!readable(socket_) || ::recv(socket_, &byte, 1, 0) != 1) return {};
        line += byte;
    }
    return line;
}

bool Peer::closedByClient() {
    char byte;
    return readable(socket_) && ::recv(socket_, &byte, 1, 0) == 0;
}

FakeGuider::FakeGuider(std::vector<Script> scripts, uint16_t port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;  // a fixed port may still hold an earlier run's closed connections
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("fake guider cannot listen on the loopback address");
    }
    port_ = ntohs(address.sin_port);
    ::setenv("ZORVEX_PHD2_PORT", std::to_string(port_).c_str(), 1);
    thread_ = std::thread([this, scripts = std::move(scripts)]() mutable { serve(std::move(scripts)); });
}

FakeGuider::~FakeGuider() {
    finish();
    if (listener_ >= 0) ::close(listener_);
}

void FakeGuider::finish() {
    if (thread_.joinable()) thread_.join();
}

void FakeGuider::serve(std::vector<Script> scripts) {
    for (Script& script : scripts) {
        if (!readable(listener_)) return;
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) return;
        ++accepted_;
        Peer peer(socket);
        script(peer);
        ::close(socket);
    }
}

std::string eventLine(const std::string& event) {
    return "{\"Event\":\"" + event + "\",\"Timestamp\":1718000000.123,\"Host\":\"OBS\",\"Inst\":1}\r\n";
}

}  // namespace phd2test
