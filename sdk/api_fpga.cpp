// Direct access to the channels of one PCIe FPGA card.
#include <mutex>
#include <shared_mutex>

#include "core/Log.h"
#include "transport/fpga.h"
#include "zorvex.h"

namespace {

// Transfers share the card handle; open and close replace it only once no
// transfer is using it. A reset runs beside transfers: it is what ends them.
std::shared_mutex& channelMutex() {
    static auto* mutex = new std::shared_mutex;
    return *mutex;
}

fpga_t* channel = nullptr;

}  // namespace

extern "C" ZORVEX_API int ZORVEX_fpga_list(zorvex_fpga_info* info) {
    return fpga_list(info);
}

// The handle this replaces is closed first, so that a card that allows one
// opener at a time opens again.
extern "C" ZORVEX_API uint32_t ZORVEX_fpga_open(uint32_t id) {
    std::unique_lock<std::shared_mutex> lock(channelMutex());
    if (channel != nullptr) fpga_close(channel);
    channel = fpga_open(static_cast<int32_t>(id));
    const uint32_t result = channel != nullptr ? 0 : ZORVEX_ERROR;
    ZLOG("ZORVEX|ZORVEX|ZORVEX_fpga_open|id= %d ret= %d", id, static_cast<int>(result));
    return result;
}

extern "C" ZORVEX_API void ZORVEX_fpga_close(void) {
    std::unique_lock<std::shared_mutex> lock(channelMutex());
    fpga_close(channel);
    channel = nullptr;
}

extern "C" ZORVEX_API void ZORVEX_fpga_reset(void) {
    std::shared_lock<std::shared_mutex> lock(channelMutex());
    fpga_reset(channel);
}

extern "C" ZORVEX_API uint32_t ZORVEX_fpga_send(uint32_t channelNumber, const void* data, uint32_t words,
                                                uint32_t destinationOffset, uint32_t last, uint64_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(channelMutex());
    return static_cast<uint32_t>(fpga_send(channel, static_cast<int32_t>(channelNumber), data,
                                           static_cast<int32_t>(words), static_cast<int32_t>(destinationOffset),
                                           static_cast<int32_t>(last), timeoutMs));
}

extern "C" ZORVEX_API uint32_t ZORVEX_fpga_recv(uint32_t channelNumber, void* data, uint32_t words,
                                                uint64_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(channelMutex());
    return static_cast<uint32_t>(
        fpga_recv(channel, static_cast<int32_t>(channelNumber), data, static_cast<int32_t>(words), timeoutMs));
}
