#include "core/Log.h"
#include "transport/PCIE.h"

ZRVPCIEDEVICE::ZRVPCIEDEVICE() { ZLOG("ZORVEX|PCIE|ZRVPCIEDEVICE CLASS BUILD"); }

ZRVPCIEDEVICE::~ZRVPCIEDEVICE() {
    if (opened.load() != 0 && fpga != nullptr) fpga_close(fpga);
    fpga = nullptr;
    opened = 0;
    ZLOG("ZORVEX|PCIE|ZRVPCIEDEVICE CLASS DELETED");
}

fpga_t* ZRVPCIEDEVICE::Open(int32_t cardIndex) {
    // A second open replaces the first without leaking its handle.
    if (fpga != nullptr) fpga_close(fpga);
    fpga = fpga_open(cardIndex);
    opened = fpga != nullptr ? 1 : 0;
    return fpga;
}

void ZRVPCIEDEVICE::Reset() { fpga_reset(fpga); }

int32_t ZRVPCIEDEVICE::Send(int32_t channel, const void* data, int32_t words, int32_t destinationOffset, int32_t last,
                            uint64_t timeoutMs) {
    return fpga_send(fpga, channel, data, words, destinationOffset, last, timeoutMs);
}

int32_t ZRVPCIEDEVICE::Recv(int32_t channel, void* buffer, int32_t words, uint64_t timeoutMs) {
    return fpga_recv(fpga, channel, buffer, words, timeoutMs);
}
