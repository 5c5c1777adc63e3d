#include "sdk/Phd2Link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

class Phd2Link::Connection {
public:
    explicit Connection(int socket) : socket_(socket) {}
    ~Connection() { ::close(socket_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int socket() const { return socket_; }
    // Wakes every poll, recv and send on the socket; they see the end of the
    // connection. The descriptor itself is closed with the last reference.
    void shutDown() { ::shutdown(socket_, SHUT_RDWR); }

private:
    const int socket_;
};

namespace {

// Waits until a byte can be read; false at the deadline or on error.
bool waitReadable(int socket, Phd2Link::Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

Phd2Link& Phd2Link::instance() {
    // Never destroyed: a caller's thread may still wait in a dither as the process ends.
    static Phd2Link* link = new Phd2Link;
    return *link;
}

uint16_t Phd2Link::port() {
    const char* text = std::getenv("ZORVEX_PHD2_PORT");
    if (text == nullptr || *text == '\0') return DEFAULT_PORT;
    unsigned value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // Plain digits only: no sign, space or prefix, and no wrap on long values.
        if (*c < '0' || *c > '9') return DEFAULT_PORT;
        value = value * 10 + static_cast<unsigned>(*c - '0');
        if (value > 65535) return DEFAULT_PORT;
    }
    return value == 0 ? DEFAULT_PORT : static_cast<uint16_t>(value);
}

std::shared_ptr<Phd2Link::Connection> Phd2Link::current() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return connection_;
}

bool Phd2Link::connect(uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) {
        close();
        return false;
    }
    std::shared_ptr<Connection> connection = std::make_shared<Connection>(s);
    std::shared_ptr<Connection> earlier = connection;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        earlier.swap(connection_);
    }
    if (earlier) earlier->shutDown();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // the guider runs on this machine, never elsewhere
    int result;
    do {
        result = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void Phd2Link::close() {
    std::shared_ptr<Connection> ended;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ended.swap(connection_);
    }
    if (ended) ended->shutDown();
}

bool Phd2Link::send(const char* text, size_t length) {
    const std::shared_ptr<Connection> connection = current();
    if (!connection) return false;
    while (length > 0) {
        const ssize_t sent = ::send(connection->socket(), text, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        text += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool Phd2Link::readLine(char* line, size_t capacity, Deadline deadline) {
    const std::shared_ptr<Connection> connection = current();
    if (!connection || line == nullptr || capacity == 0) return false;
    const int s = connection->socket();
    for (size_t n = 0; n + 1 < capacity;) {
        if (!waitReadable(s, deadline)) return false;
        char byte;
        const ssize_t got = ::recv(s, &byte, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // 0: the guider or a disconnect closed the connection
        line[n++] = byte;
        if (byte == '\n') {
            line[n] = '\0';
            return true;
        }
    }
    return false;
}
