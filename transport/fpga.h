// The plain-function layer over the PCIe FPGA card's channel driver. Its
// messages go to standard output (ConsolePrintf), not to the debug log.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"
#include "zorvex.h"

struct fpga_t {
    HANDLE dev;
    int32_t id;
    // An aborted receive was printed and no receive has brought data since:
    // a lost card prints the line once, not at every poll.
    std::atomic<bool> abortPrinted{false};
};

// The card record of the listing is the one the exported API hands out.
using fpga_info = zorvex_fpga_info;
static_assert(sizeof(fpga_info) == 164 && offsetof(fpga_info, name) == 44 && offsetof(fpga_info, vid) == 124 &&
                  offsetof(fpga_info, did) == 144,
              "fpga_info layout");

struct FpgaTransferRequest {
    int32_t card;
    int32_t channel;
    int32_t words;
    int32_t destinationOffset;
    int32_t last;
    uint32_t reserved;
    uint64_t timeoutMs;
};
static_assert(sizeof(FpgaTransferRequest) == 32 && offsetof(FpgaTransferRequest, timeoutMs) == 24,
              "transfer request layout");

constexpr GUID FPGA_DRIVER_GUID = {0x40D49FB9, 0x6085, 0x4E1D, {0x87, 0x53, 0x82, 0x2B, 0xE9, 0x44, 0xD7, 0xBB}};
constexpr DWORD FPGA_IOCTL_SEND = 0x222402;
constexpr DWORD FPGA_IOCTL_RECV = 0x222406;
constexpr DWORD FPGA_IOCTL_INFO = 0x22240A;
constexpr DWORD FPGA_IOCTL_RESET = 0x22240E;

int32_t fpga_list(fpga_info* info);
fpga_t* fpga_open(int32_t index);
void fpga_close(fpga_t* fpga);
int32_t fpga_send(fpga_t* fpga, int32_t channel, const void* data, int32_t words, int32_t destinationOffset,
                  int32_t last, uint64_t timeoutMs);
int32_t fpga_recv(fpga_t* fpga, int32_t channel, void* data, int32_t words, uint64_t timeoutMs);
void fpga_reset(fpga_t* fpga);
// Whether the driver answers that the card is no longer connected; any
// other failure leaves the card present.
bool fpga_gone(fpga_t* fpga);
