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

Phd2Link& Phd2Link::instance() {
    static Phd2Link link;
    return link;
}

uint16_t Phd2Link::port() {
    const char* text = std::getenv("ZORVEX_PHD2_PORT");
    if (text == nullptr || *text == '\0') return DEFAULT_PORT;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value == 0 || value > 65535) return DEFAULT_PORT;
    return static_cast<uint16_t>(value);
}

bool Phd2Link::connect(uint16_t port) {
    close();
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) return false;
    socket_ = s;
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
    const int s = socket_.exchange(-1);
    if (s >= 0) ::close(s);
}

bool Phd2Link::send(const char* text, size_t length) {
    const int s = socket_;
    if (s < 0) return false;
    while (length > 0) {
        const ssize_t sent = ::send(s, text, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        text += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool Phd2Link::waitReadable(int socket, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool Phd2Link::readLine(char* line, size_t capacity, Deadline deadline) {
    const int s = socket_;
    if (s < 0 || line == nullptr || capacity == 0) return false;
    for (size_t n = 0; n + 1 < capacity;) {
        if (!waitReadable(s, deadline)) return false;
        char byte;
        const ssize_t got = ::recv(s, &byte, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // 0: the guider closed the connection
        line[n++] = byte;
        if (byte == '\n') {
            line[n] = '\0';
            return true;
        }
    }
    return false;
}
