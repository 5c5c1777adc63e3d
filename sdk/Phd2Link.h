// The one connection to the PHD2 guider's event server on this machine:
// newline-terminated JSON lines over TCP. Every export of the dither link
// shares it; nothing here parses JSON.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

class Phd2Link {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    static constexpr uint16_t DEFAULT_PORT = 4400;
    static constexpr size_t LINE_BYTES = 4096;  // one line with its CR LF and the terminating zero

    static Phd2Link& instance();

    // The guider's port: ZORVEX_PHD2_PORT when it holds a port number, else 4400.
    static uint16_t port();

    // Connects to the port on the IPv4 loopback address, after closing any
    // earlier connection.
    bool connect(uint16_t port);
    void close();
    // Sends all of `length` bytes; a closed peer fails instead of raising SIGPIPE.
    bool send(const char* text, size_t length);
    // Reads one line, byte by byte, up to its line feed, into `line`
    // (zero-terminated, the CR LF kept). False when the peer closed or
    // failed, the deadline passed, or the line does not fit.
    bool readLine(char* line, size_t capacity, Deadline deadline);

private:
    Phd2Link() = default;
    // Waits until a byte can be read; false at the deadline or on error.
    bool waitReadable(int socket, Deadline deadline);

    std::atomic<int> socket_{-1};
};
