// The PCIe frame input of the stream reader: blocks put into the block FIFO
// and taken out as the I/O thread takes them, and the PCIe frame parser fed
// with those and with blocks of any length, for a geometry the input
// chooses; the consumer reads and discards frames in between.
//
// Input: width, height, depth selector, chip memory; then operations:
//   0 literal block (u16 length, bytes) straight to the parser
//   1 patched block straight to the parser
//   2 read a frame   3 discard the queue from the consumer's side
//   4 patched whole block into the FIFO   5 the I/O thread's FIFO read and parse
// A patched block: u32 length (none for the FIFO's whole block), fill byte,
// u8 patch count, each patch u32 offset, u8 length, bytes.
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "platform/Clock.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/PCIEIO.h"

namespace {

constexpr int32_t DEPTHS[] = {8, 16, 12, 24, 32};
constexpr uint32_t LARGEST_SIDE = 2048;
constexpr int FIFO_PUTS_PER_INPUT = 3;  // each moves 15 MiB
constexpr uint32_t QUEUE_SIZE = 2 * LARGEST_SIDE * LARGEST_SIDE * 4;

std::vector<uint8_t>& block() {
    static std::vector<uint8_t> b(PCIE_BLOCK_BYTES + 1);
    return b;
}

uint32_t patched(fuzz::Input& in, uint32_t length) {
    std::vector<uint8_t>& b = block();
    std::memset(b.data(), in.u8(), length);
    for (uint8_t patches = in.u8() % 5; patches > 0 && length > 0; --patches) {
        const uint32_t offset = in.u32() % length;
        size_t n = 0;
        const uint8_t* bytes = in.take(in.u8(), &n);
        if (n > 0) std::memcpy(b.data() + offset, bytes, std::min<size_t>(n, length - offset));
    }
    return length;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::clock::setScale(1000);  // the FIFO read's pause when empty
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ZRVPCIEHANDLE camera;
    fuzz::Input in(data, size);
    const int32_t width = static_cast<int32_t>(in.u16() % LARGEST_SIDE + 1);
    const int32_t height = static_cast<int32_t>(in.u16() % LARGEST_SIDE + 1);
    const int32_t depth = DEPTHS[in.u8() % (sizeof DEPTHS / sizeof DEPTHS[0])];
    const uint32_t chipMemory = in.u32() % (1u << 20);  // the stream sizes the buffer up

    fuzz::Record record(ZORVEX_USBTYPE_PCIE, 0x6618, 0x4043, chipMemory, &camera);
    // Kept across inputs, as their allocation would cost more than the run:
    // the queue holds two of the largest frames and starts empty; the FIFO
    // is drained after each input.
    uint32_t blocksHeld = 0;
    struct FifoScope {
        ~FifoScope() {
            for (uint32_t n = 0; held > 0 && camera.fifo->Get(block().data(), &n) > 0; --held) {
            }
        }
        uint32_t& held;
    } fifoScope{blocksHeld};
    CYDEV& d = record.d();
    if (d.imagequeue.m_nsize != QUEUE_SIZE && !d.imagequeue.Initialize(QUEUE_SIZE)) return 0;
    d.imagequeue.Reset();
    if (InitAsyQCamLive(record.handle(), width, height, depth, 0) != 0) return 0;
    if (!BeginAsyQCamLive(record.handle())) return 0;
    fuzz::check(camera.fifo != nullptr && camera.fifo->GetSize() == PCIE_FIFO_SIZE, "no FIFO for the stream");

    const uint32_t frameLen = static_cast<uint32_t>(d.frameLen.load());
    static std::vector<uint8_t> frame(QUEUE_SIZE / 2);
    int puts = 0;
    while (!in.empty()) {
        switch (in.u8() % 6) {
            case 0: {
                size_t n = 0;
                const uint8_t* bytes = in.take(in.u16(), &n);
                std::vector<uint8_t> copy(bytes, bytes + n);
                QPCIECamImageParsing(record.index(), copy.data(), static_cast<uint32_t>(n));
                break;
            }
            case 1: {
                const uint32_t length = patched(in, in.u32() % (PCIE_BLOCK_BYTES + 1));
                QPCIECamImageParsing(record.index(), block().data(), length);
                break;
            }
            case 2: ReadAsyQCamLiveFrame(record.handle(), frame.data()); break;
            case 3: d.imagequeue.Discard(); break;
            case 4: {
                if (puts++ == FIFO_PUTS_PER_INPUT) return 0;
                const bool put = camera.fifo->Put(block().data(), patched(in, PCIE_BLOCK_BYTES));
                fuzz::check(put == (blocksHeld < PCIE_FIFO_SIZE / PCIE_BLOCK_BYTES), "FIFO room");
                blocksHeld += put ? 1 : 0;
                break;
            }
            default: {
                uint32_t length = 0;
                const bool got = QPCIEReadForData(record.handle(), block().data(), &length);
                fuzz::check(got == (blocksHeld > 0) && length == (got ? PCIE_BLOCK_BYTES : 0), "FIFO read");
                if (got) {
                    --blocksHeld;
                    QPCIECamImageParsing(record.index(), block().data(), length);
                }
            }
        }
        const uint32_t held = d.imagequeue.GetDataLen();
        fuzz::check(frameLen > 0 && held % frameLen == 0 && held <= 2 * uint64_t{frameLen},
                    "queue holds a partial or third frame");
        fuzz::check(d.RawDataLen.load() >= -1 && d.RawDataLen.load() <= int64_t(d.rawDataCapacity),
                    "assembled past the buffer");
    }
    return 0;
}
