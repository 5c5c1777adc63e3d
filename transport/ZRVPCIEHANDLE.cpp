#include <cstring>
#include <new>

#include "core/Log.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/TransferScope.h"

namespace {

constexpr uint32_t PACKET_MAGIC = 0xAAEE3322;
constexpr size_t REGISTER_PACKET = 48;  // bytes; 12 words
constexpr size_t SUMMED_REGISTER_BYTES = 32;
constexpr size_t CHECK_WORD_AT = 44;
constexpr size_t SHADOW_BYTES = 16;
constexpr size_t READ_REQUEST = 32;
constexpr size_t READ_REPLY = 64;
constexpr uint8_t REGISTER_COUNT = 48;
constexpr size_t VEND_PACKET = 112;  // 28 words
constexpr size_t VEND_DATA_MAX = 64;
constexpr size_t VEND_ANSWER = 80;
constexpr size_t SUMMED_VEND_BYTES = 96;
constexpr size_t VEND_CHECK_AT = 108;
constexpr uint64_t REGISTER_TIMEOUT_MS = 25000;
constexpr uint64_t VEND_TIMEOUT_MS = 10000;

void PutWord(uint8_t* p, uint32_t w) {
    p[0] = PCIELSB(w);
    p[1] = PCIEByte1Of32(w);
    p[2] = PCIEByte2Of32(w);
    p[3] = PCIEByte3Of32(w);
}

uint32_t LeWord(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutHeader(uint8_t* p, uint32_t w0, uint32_t w1, uint32_t w2) {
    PutWord(p, w0);
    PutWord(p + 4, w1);
    PutWord(p + 8, w2);
    PutWord(p + 12, PACKET_MAGIC);
}

// A packet the card did not take whole is reported to the calling thread's
// scope. A packet of its own (a register write, the start command) is not
// sent once a transfer of the call failed; the packets of a vendor request's
// exchange go as the request itself does.
enum class PcieSend { Own, OfExchange };

int32_t SendPacket(ZRVPCIEHANDLE* camera, int32_t channel, const uint8_t* packet, size_t bytes, uint64_t timeoutMs,
                   PcieSend kind = PcieSend::Own) {
    if (kind == PcieSend::Own && TransferScope::WritesStopped()) {
        ZLOG("ZORVEX|PCIE|SendPacket|not sent: a transfer of this call failed");
        return 0;
    }
    const int32_t words = static_cast<int32_t>(bytes / 4);
    const int32_t sent = camera->card->Send(channel, packet, words, 0, 1, timeoutMs);
    if (sent != words) TransferScope::NoteFailure(true);
    return sent;
}

// A register write needs a camera on a card and an index inside the shadows.
bool Writable(const ZRVPCIEHANDLE* camera, uint8_t index, const char* function) {
    if (!PcieCameraUsable(camera)) return false;
    if (index < SHADOW_BYTES) return true;
    ZLOG("ZORVEX|PCIE|%s|index %d out of range", function, index);
    return false;
}

void PutRegisterCheckWord(uint8_t* packet) {
    PutWord(packet + CHECK_WORD_AT, PCIEByteSum(packet, SUMMED_REGISTER_BYTES));
}

}  // namespace

ZRVPCIEHANDLE::ZRVPCIEHANDLE() = default;

ZRVPCIEHANDLE::~ZRVPCIEHANDLE() {
    ZLOG("ZORVEX|PCIE|~ZRVPCIEHANDLE()");
    delete fifo;
}

PCIEFrameFifo* CameraFifo(ZRVPCIEHANDLE* camera) {
    if (camera->fifo == nullptr) camera->fifo = new (std::nothrow) PCIEFrameFifo;
    return camera->fifo;
}

int32_t WriteCameraRegister(ZRVPCIEHANDLE* camera, uint8_t index, uint8_t value) {
    if (!Writable(camera, index, "WriteCameraRegister")) return 0;
    uint8_t packet[REGISTER_PACKET] = {};
    PutHeader(packet, 0x40404040, 3, 0x00008881);
    {
        std::lock_guard<std::mutex> lock(camera->regsMutex);
        camera->regs[index] = value;
        std::memcpy(packet + 16, camera->regs, SHADOW_BYTES);
    }
    PutRegisterCheckWord(packet);
    ZLOG("ZORVEX|PCIE|WriteCameraRegister|*********************************************");
    ZLOG("ZORVEX|PCIE|WriteCameraRegister|ctrl_ch = %d", camera->ctrl_ch);
    for (uint8_t b : packet) ZLOG("ZORVEX|PCIE|WriteCameraRegister|%x", b);
    ZLOG("ZORVEX|PCIE|WriteCameraRegister|*********************************************");
    const int32_t ret = SendPacket(camera, camera->ctrl_ch, packet, sizeof packet, REGISTER_TIMEOUT_MS);
    ZLOG("ZORVEX|PCIE|WriteCameraRegister|Index %x Value %x ret %d", index, value, ret);
    return ret;
}

namespace {

int32_t writeRegister1(ZRVPCIEHANDLE* camera, uint8_t index, uint8_t value, PcieSend kind) {
    if (!Writable(camera, index, "WriteCameraRegister1")) return 0;
    uint8_t packet[REGISTER_PACKET] = {};
    PutHeader(packet, 4, 3, 0x66666665);
    {
        std::lock_guard<std::mutex> lock(camera->regsMutex);
        camera->regs1[index] = value;
    }
    // Only the pair of this index travels.
    if (index >= 10 && index <= 14) {
        packet[16 + 2 * (index - 10)] = index;
        packet[17 + 2 * (index - 10)] = value;
    }
    PutRegisterCheckWord(packet);
    ZLOG("ZORVEX|PCIE|WriteCameraRegister1|pcie=======================================");
    for (uint8_t b : packet) ZLOG("ZORVEX|PCIE|WriteCameraRegister1|0x%x", b);
    ZLOG("ZORVEX|PCIE|WriteCameraRegister1|=======================================");
    const int32_t ret = SendPacket(camera, camera->ctrl_ch, packet, sizeof packet, REGISTER_TIMEOUT_MS, kind);
    ZLOG("ZORVEX|PCIE|WriteCameraRegister1|Index %x Value %x ret %d", index, value, ret);
    return ret;
}

}  // namespace

// Register 14 frames a vendor request's exchange: a write of its own waits
// for the exchange under way, so that it never lands inside one.
int32_t WriteCameraRegister1(ZRVPCIEHANDLE* camera, uint8_t index, uint8_t value) {
    if (!PcieCameraUsable(camera)) return 0;
    std::lock_guard<std::mutex> lock(camera->mutex);
    return writeRegister1(camera, index, value, PcieSend::Own);
}

uint8_t ReadCameraRegister(ZRVPCIEHANDLE* camera, uint8_t n, bool* answered) {
    if (answered != nullptr) *answered = false;
    if (!PcieCameraUsable(camera)) return 0;
    if (n >= REGISTER_COUNT) {
        ZLOG("ZORVEX|PCIE|ReadCameraRegister|register %d out of range", n);
        return 0;
    }
    uint8_t request[READ_REQUEST] = {};
    PutHeader(request, 0, 2, 0x00005555);
    PutWord(request + 12, 0x55EEAACC);
    uint8_t reply[READ_REPLY] = {};
    std::lock_guard<std::mutex> lock(camera->mutex);
    camera->card->Send(0, request, sizeof request / 4, 0, 1, REGISTER_TIMEOUT_MS);
    const int32_t words = camera->card->Recv(0, reply, sizeof reply / 4, REGISTER_TIMEOUT_MS);
    if (answered != nullptr) *answered = words == static_cast<int32_t>(sizeof reply / 4);
    return reply[16 + n];
}

uint32_t VendCommand(ZRVPCIEHANDLE* camera, uint8_t request, uint16_t index, uint16_t value, uint16_t length,
                     const uint8_t* data, uint8_t* reply, bool* completed) {
    if (completed != nullptr) *completed = false;
    if (!PcieCameraUsable(camera)) return 0;
    std::lock_guard<std::mutex> lock(camera->mutex);
    ZLOG("ZORVEX|PCIE|VendCommand|req 0x%x index 0x%x value 0x%x sendbuffer length %d", request, index, value, length);
    if (length > VEND_DATA_MAX) {
        ZLOG("ZORVEX|PCIE|VendCommand|length %d cut to %d", length, static_cast<int>(VEND_DATA_MAX));
        length = VEND_DATA_MAX;
    }
    writeRegister1(camera, 14, 2, PcieSend::OfExchange);
    writeRegister1(camera, 14, 0, PcieSend::OfExchange);
    writeRegister1(camera, 14, 1, PcieSend::OfExchange);

    camera->seq += 1;
    uint8_t packet[VEND_PACKET] = {};
    PutHeader(packet, static_cast<uint32_t>(camera->seq), 7, 0x00007771);
    packet[17] = request;
    packet[18] = PCIELSB(value);
    packet[19] = PCIEMSB(value);
    packet[20] = PCIELSB(index);
    packet[21] = PCIEMSB(index);
    packet[22] = PCIELSB(length);
    packet[23] = PCIEMSB(length);
    if (data != nullptr) std::memcpy(packet + 24, data, length);
    PutWord(packet + VEND_CHECK_AT, PCIEByteSum(packet, SUMMED_VEND_BYTES));
    ZLOG("ZORVEX|PCIE|VendCommand|*********************************************");
    ZLOG("ZORVEX|PCIE|WriteCameraRegister|ctrl_ch = %d", camera->ctrl_ch);
    for (uint8_t b : packet) ZLOG("ZORVEX|PCIE|VendCommand|0x%x", b);
    ZLOG("ZORVEX|PCIE|VendCommand|*********************************************");
    const int32_t words = static_cast<int32_t>(VEND_PACKET / 4);
    const int32_t retSend =
        SendPacket(camera, camera->ctrl_ch, packet, sizeof packet, VEND_TIMEOUT_MS, PcieSend::OfExchange);
    ZLOG("ZORVEX|PCIE|VendCommand|Send|channel %d lenth(word) %d ret %d", camera->ctrl_ch, words, retSend);

    std::memset(packet, 0, sizeof packet);
    const int32_t retRecv = camera->card->Recv(camera->ctrl_ch, packet, words, VEND_TIMEOUT_MS);
    ZLOG("ZORVEX|PCIE|VendCommand|Recv|channel %d lenth(word) %d ret %d", camera->ctrl_ch, words, retRecv);
    ZLOG("ZORVEX|PCIE|VendCommand|recv vid pid*********************************************");
    ZLOG("ZORVEX|PCIE|VendCommand|ctrl_ch = %d", camera->ctrl_ch);
    for (uint8_t b : packet) ZLOG("ZORVEX|PCIE|VendCommand|0x%x", b);
    ZLOG("ZORVEX|PCIE|VendCommand|recv vid pid*********************************************");
    ZLOG("ZORVEX|PCIE|VendCommand|cser_return");
    for (size_t i = 16; i < 24; ++i) ZLOG("ZORVEX|PCIE|VendCommand|recv buffer 0 to 7|%d", packet[i]);
    for (size_t i = 96; i < VEND_PACKET; ++i) ZLOG("ZORVEX|PCIE|VendCommand|recv crc|%x", packet[i]);
    // The camera writes its check word most significant byte first.
    const uint32_t received =
        uint32_t{packet[108]} << 24 | uint32_t{packet[109]} << 16 | uint32_t{packet[110]} << 8 | uint32_t{packet[111]};
    ZLOG("ZORVEX|PCIE|VendCommand|CRC|send 0x%x recv 0x%x ", PCIEByteSum(packet, SUMMED_VEND_BYTES), received);
    ZLOG("ZORVEX|PCIE|VendCommand|sequence number %x recv %x", camera->seq, LeWord(packet));
    ZLOG("ZORVEX|PCIE|VendCommand|retSend %d retRecv %d", retSend, retRecv);
    ZLOG("ZORVEX|PCIE|VendCommand|**********END***********");
    if (reply != nullptr) std::memcpy(reply, packet + 16, VEND_ANSWER);
    if (completed != nullptr) *completed = retSend == words && retRecv == words;
    writeRegister1(camera, 14, 0, PcieSend::OfExchange);
    return 0;
}

uint32_t GetCameraVIDPID(ZRVPCIEHANDLE* camera, uint16_t* vendorId, uint16_t* productId) {
    uint8_t data[VEND_DATA_MAX] = {};
    uint8_t reply[VEND_ANSWER] = {};
    const uint32_t ret = VendCommand(camera, 0xD5, 4, 0, VEND_DATA_MAX, data, reply);
    const uint16_t vid = static_cast<uint16_t>(reply[0] << 8 | reply[1]);
    const uint16_t pid = static_cast<uint16_t>(reply[2] << 8 | reply[3]);
    if (vendorId != nullptr) *vendorId = vid;
    if (productId != nullptr) *productId = pid;
    if (camera != nullptr && reply[4] == 1) camera->vidpidFlag = 1;
    ZLOG("ZORVEX|PCIE|GetCameraVIDPID|%x %x", vid, pid);
    return ret;
}

uint32_t GetCamID(ZRVPCIEHANDLE* camera, uint8_t* id16) {
    uint8_t data[VEND_DATA_MAX] = {};
    uint8_t reply[VEND_ANSWER] = {};
    VendCommand(camera, 0xD5, 9, 0, VEND_DATA_MAX, data, reply);
    if (id16 != nullptr) std::memcpy(id16, reply, 16);
    for (size_t i = 0; i < 16; ++i) ZLOG("ZORVEX|PCIE|GetCamID|%x", reply[i]);
    return 0;
}

void InitCameraRegisters(ZRVPCIEHANDLE* camera) {
    WriteCameraRegister(camera, 0, 1);
    WriteCameraRegister(camera, 1, 0);
    WriteCameraRegister(camera, 6, 0x99);
}

// Whole, between two exchanges of other threads.
void WriteCameraRegister1Sequence(ZRVPCIEHANDLE* camera) {
    static constexpr uint8_t kPairs[][2] = {{10, 1}, {10, 0}, {11, 0}, {11, 1}, {12, 1},
                                            {12, 0}, {13, 0}, {14, 2}, {14, 0}};
    if (!PcieCameraUsable(camera)) return;
    std::lock_guard<std::mutex> lock(camera->mutex);
    for (const auto& pair : kPairs) writeRegister1(camera, pair[0], pair[1], PcieSend::Own);
}

void ResetCard(ZRVPCIEHANDLE* camera) {
    std::lock_guard<std::mutex> lock(camera->mutex);
    camera->card->Reset();
}

int32_t SendStartCommand(ZRVPCIEHANDLE* camera, uint64_t timeoutMs) {
    if (!PcieCameraUsable(camera)) return 0;
    uint8_t packet[REGISTER_PACKET] = {};
    PutHeader(packet, 0x11223344, 3, 0x66666665);
    packet[22] = 0x0D;
    packet[23] = 0xFF;
    PutWord(packet + CHECK_WORD_AT, 0x35FA9CD1);  // fixed, not a byte sum
    return SendPacket(camera, camera->ctrl_ch, packet, sizeof packet, timeoutMs);
}

uint8_t PCIEMSB(uint32_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t PCIEByte3Of32(uint32_t value) { return static_cast<uint8_t>(value >> 24); }
uint8_t PCIEByte2Of32(uint32_t value) { return static_cast<uint8_t>(value >> 16); }
uint8_t PCIEByte1Of32(uint32_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t PCIELSB(uint32_t value) { return static_cast<uint8_t>(value); }

uint32_t PCIEByteSum(const uint8_t* bytes, uint32_t n) {
    uint32_t sum = 0;
    if (bytes == nullptr) return 0;
    for (uint32_t i = 0; i < n; ++i) sum += bytes[i];
    return sum;
}
