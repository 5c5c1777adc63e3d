// The one connection to the PHD2 guider's event server on this machine:
// newline-terminated JSON lines over TCP. Every export of the dither link
// shares it; nothing here parses JSON.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class Phd2Link {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    static constexpr uint16_t DEFAULT_PORT = 4400;
    static constexpr size_t LINE_BYTES = 4096;  // one line with its CR LF and the terminating zero

    static Phd2Link& instance();

    // The guider's port: ZORVEX_PHD2_PORT when it is plain decimal digits
    // naming a port in 1..65535, else 4400.
    static uint16_t port();

    // Connects to the port on the IPv4 loopback address, after closing any
    // earlier connection.
    bool connect(uint16_t port);
    // Ends the connection at once: a send or read waiting on it in another
    // thread returns false now, not at its deadline.
    void close();
    // Sends all of `length` bytes; a closed peer fails instead of raising SIGPIPE.
    bool send(const char* text, size_t length);
    // Reads one line, byte by byte, up to its line feed, into `line`
    // (zero-terminated, the CR LF kept). False when the peer closed or
    // failed, the link was closed, the deadline passed, or the line does not fit.
    bool readLine(char* line, size_t capacity, Deadline deadline);

private:
    // One socket. A call that uses it holds a reference, so the descriptor
    // stays ours (never reused by another open) until that call returns.
    class Connection;

    Phd2Link() = default;
    std::shared_ptr<Connection> current();

    std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
};
