// The USB frame parser of the stream reader, fed by arbitrary transfer
// sequences for a geometry and camera the input chooses, with the consumer
// reading and discarding frames in between.
//
// Input: product selector, width, height, depth selector, chip memory,
// queue shrink; then operations until the input ends:
//   0 literal transfer (u16 length, bytes)
//   1 filled transfer (u32 length up to 512 KiB, fill byte, u8 count and
//     that many bytes at the transfer's end)
//   2 read a frame   3 discard the queue from the consumer's side
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "transport/CMOSDLL.h"
#include "core/UsbStreamReader.h"

namespace {

// One product of every stream format and image offset, and one without a format.
constexpr uint16_t PRODUCTS[] = {0x1623, 0x8311, 0x6953, 0x0921, 0x0931, 0xC175, 0xC179, 0x0186, 0xC225,
                                 0x0205, 0xC269, 0x0463, 0xC291, 0xC166, 0xC368, 0xC295, 0xC184, 0x7777};
constexpr int32_t DEPTHS[] = {8, 12, 16, 24, 32, 1};
constexpr uint32_t LARGEST_SIDE = 1024;

void feed(uint32_t index, uint8_t op, fuzz::Input& in, std::vector<uint8_t>& transfer) {
    if (op == 0) {
        size_t n = 0;
        const uint8_t* bytes = in.take(in.u16(), &n);
        transfer.assign(bytes, bytes + n);
        QCamImageParsing(index, transfer.data(), static_cast<uint32_t>(transfer.size()));
    } else {
        const uint32_t length = in.u32() % (USB_TRANSFER_SIZE + 1);
        in.filled(length, &transfer);
        QCamImageParsing(index, transfer.data(), length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint16_t product = PRODUCTS[in.u8() % (sizeof PRODUCTS / sizeof PRODUCTS[0])];
    const int32_t width = static_cast<int32_t>(in.u16() % LARGEST_SIDE + 1);
    const int32_t height = static_cast<int32_t>(in.u16() % LARGEST_SIDE + 1);
    const int32_t depth = DEPTHS[in.u8() % (sizeof DEPTHS / sizeof DEPTHS[0])];
    const uint32_t chipMemory = in.u32() % (64u << 20);
    const uint8_t shrink = in.u8() % 8;

    fuzz::Record record(ZORVEX_USBTYPE_CYUSB, 0x1618, product, chipMemory);
    CYDEV& d = record.d();
    struct QueueScope {
        ~QueueScope() { cydev[0].imagequeue.Free(); }
    } queueScope;
    if (!d.imagequeue.Initialize((uint32_t(width) + 100) * (uint32_t(height) + 100) * 4 >> shrink)) return 0;
    if (InitAsyQCamLive(record.handle(), width, height, depth, 0) != 0) return 0;
    if (!BeginAsyQCamLive(record.handle())) return 0;

    const uint32_t frameLen = static_cast<uint32_t>(d.frameLen.load());
    std::vector<uint8_t> transfer;
    std::vector<uint8_t> frame(frameLen);
    while (!in.empty()) {
        const uint8_t op = in.u8() % 4;
        switch (op) {
            case 2:
                if (ReadAsyQCamLiveFrame(record.handle(), frame.data()) != 0xFFFFFFFFu) {
                    fuzz::check(d.imagequeue.GetDataLen() < 2 * uint64_t{frameLen}, "more than two frames held");
                }
                break;
            case 3:
                d.imagequeue.Discard();
                fuzz::check(d.imagequeue.GetDataLen() == 0, "discard left data");
                break;
            default: feed(record.index(), op, in, transfer);
        }
        const uint32_t held = d.imagequeue.GetDataLen();
        // A geometry of under a byte (depth 1, under eight pixels) makes frames of none.
        const bool whole = frameLen == 0 ? held == 0 : held % frameLen == 0 && held <= 2 * uint64_t{frameLen};
        fuzz::check(whole, "queue holds a partial or third frame");
        fuzz::check(d.RawDataLen.load() <= int64_t(d.rawDataCapacity), "assembled past the buffer");
    }
    return 0;
}
