// What the PCIe card's channel driver sees of its callers, written down from
// the driver's side: the transfer request, the card list, the I/O control
// codes and the device-interface class (the simulator's own copy, so that a
// wrong value on the library's side fails the tests).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace sim {
namespace fpgawire {

struct TransferRequest {
    int32_t card;
    int32_t channel;
    int32_t words;
    int32_t destinationOffset;
    int32_t last;
    uint32_t reserved;
    uint64_t timeoutMs;
};
static_assert(sizeof(TransferRequest) == 32 && offsetof(TransferRequest, timeoutMs) == 24, "transfer request");

constexpr int32_t kListEntries = 5;
struct CardList {
    int32_t count;
    int32_t id[kListEntries];
    int32_t channels[kListEntries];
    char name[kListEntries][16];
    int32_t vid[kListEntries];
    int32_t did[kListEntries];
};
static_assert(sizeof(CardList) == 164 && offsetof(CardList, name) == 44 && offsetof(CardList, vid) == 124 &&
                  offsetof(CardList, did) == 144,
              "card list");

constexpr GUID kInterfaceClass = {0x40D49FB9, 0x6085, 0x4E1D, {0x87, 0x53, 0x82, 0x2B, 0xE9, 0x44, 0xD7, 0xBB}};
constexpr DWORD kSend = 0x222402;
constexpr DWORD kRecv = 0x222406;
constexpr DWORD kInfo = 0x22240A;
constexpr DWORD kReset = 0x22240E;

}  // namespace fpgawire
}  // namespace sim
