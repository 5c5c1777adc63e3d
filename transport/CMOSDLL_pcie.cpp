// The PCIe frame parser of the stream reader: assembles frames from 15 MiB
// blocks by the head at a block start and the tail at its known place.
#include <atomic>
#include <cstring>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/PCIEIO.h"

namespace {

constexpr uint32_t HEAD_BYTES = 16;

// Shared by every camera's I/O thread.
std::atomic<uint32_t> noHeadLosses{0};
std::atomic<uint32_t> parseErrorLosses{0};
std::atomic<uint32_t> noTailLosses{0};

// A byte of the block, 0 past its end (the log looks past it for tails that
// cross the block's end).
uint8_t At(const uint8_t* block, uint32_t length, uint64_t i) { return i < length ? block[i] : 0; }

void DropFrame(CYDEV& d) {
    d.headFound = 0;
    d.tailFound = 0;
    d.RawDataLen = 0;
}

// The tail pattern at byte `pos` of the block (logged). A tail that would
// cross the block's end is never matched.
bool TailAt(const CYDEV& d, const uint8_t* block, uint32_t length, uint64_t pos, int32_t frameLen) {
    ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|i = %d frameLen = %d\n", static_cast<int>(pos), frameLen);
    ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicTail%x %x %x %x %x %x %x", At(block, length, pos),
         At(block, length, pos + 1), At(block, length, pos + 2), At(block, length, pos + 3),
         At(block, length, pos + 4), At(block, length, pos + 5), At(block, length, pos + 6));
    ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicTail%x %x %x %x %x %x %x", At(block, length, pos + 7),
         At(block, length, pos + 8), At(block, length, pos + 9), At(block, length, pos + 10),
         At(block, length, pos + 11), At(block, length, pos + 12), At(block, length, pos + 13));
    return pos + PCIE_PATTERN_BYTES <= length && std::memcmp(block + pos, d.syncTail, PCIE_PATTERN_BYTES) == 0;
}


}  // namespace

uint32_t PcieNoHeadLosses() { return noHeadLosses.load(); }
uint32_t PcieParseErrorLosses() { return parseErrorLosses.load(); }
uint32_t PcieNoTailLosses() { return noTailLosses.load(); }

int32_t QPCIECamImageParsing(uint32_t index, const uint8_t* block, uint32_t length) {
    if (index >= MAXDEVICE || block == nullptr) return -1;
    CYDEV& d = cydev[index];
    const uint8_t* used = block;
    uint64_t usedLen = length;
    const int32_t frameLenField = d.frameLen.load();
    const uint64_t frameLen = frameLenField > 0 ? static_cast<uint64_t>(frameLenField) : 0;

    if (d.headFound == 0) {
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicHead%x %x %x %x %x %x %x %x", At(block, length, 0),
             At(block, length, 1), At(block, length, 2), At(block, length, 3), At(block, length, 4),
             At(block, length, 5), At(block, length, 6), At(block, length, 7));
        const uint8_t* h = d.syncHead;
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicHead%x %x %x %x %x %x %x %x", h[0], h[1], h[2], h[3], h[4],
             h[5], h[6], h[7]);
        if (length < HEAD_BYTES || std::memcmp(block, d.syncHead, PCIE_PATTERN_BYTES) != 0) {
            DropFrame(d);
            ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|no PCIEPicHead loser %d\n", noHeadLosses.fetch_add(1));
            return -1;
        }
        d.headFound = 1;
        PCIEDumpHead("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|", block, length);
        d.RawDataLen = 0;
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicHead = %d", index);
        used = block + HEAD_BYTES;
        usedLen = length - HEAD_BYTES;
        // A frame shorter than a block ends in its head block: its tail
        // follows it there (small windows), and no later block has it.
        if (HEAD_BYTES + frameLen + PCIE_PATTERN_BYTES <= length &&
            TailAt(d, block, length, HEAD_BYTES + frameLen, frameLenField)) {
            d.tailFound = 1;
            usedLen = frameLen;
        }
    } else if (d.tailFound == 0) {
        const uint64_t pos = frameLen % PCIE_BLOCK_BYTES + HEAD_BYTES;
        if (TailAt(d, block, length, pos, frameLenField)) {
            d.tailFound = 1;
            usedLen = pos;
        }
    }

    ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|l = %d", static_cast<int>(usedLen));
    const int64_t assembled = d.RawDataLen.load();
    if (d.rawData == nullptr || assembled < 0 || static_cast<uint64_t>(assembled) + usedLen > d.rawDataCapacity) {
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|rawData full %d + %d > %d", static_cast<int>(assembled),
             static_cast<int>(usedLen), static_cast<int>(d.rawDataCapacity));
        DropFrame(d);
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|parse error loser %d\n", parseErrorLosses.fetch_add(1));
        return 0;
    }
    std::memcpy(d.rawData + assembled, used, usedLen);
    d.RawDataLen = assembled + static_cast<int64_t>(usedLen);
    ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|*RawDataLen = %d", static_cast<int>(d.RawDataLen.load()));

    if (d.tailFound != 0) {
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|RawDataLen = %d", static_cast<int>(d.RawDataLen.load()));
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|frameLen = %d", frameLenField);
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|cydev[index].imagequeue.GetDataLen() = %d",
             d.imagequeue.GetDataLen());
        if (static_cast<uint64_t>(d.RawDataLen.load()) == frameLen) {
            // Dropped without a message while the queue has no room for it.
            if (d.imagequeue.HasRoomForFrame(static_cast<uint32_t>(frameLen))) {
                d.imagequeue.Put(d.rawData, static_cast<uint32_t>(frameLen));
            }
        } else {
            ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|parse error loser %d\n", parseErrorLosses.fetch_add(1));
        }
        DropFrame(d);
    } else if (static_cast<uint64_t>(d.RawDataLen.load()) >= frameLen) {
        DropFrame(d);
        ZLOG("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|no PCIEPicTail loser %d\n", noTailLosses.fetch_add(1));
    }
    return 0;
}
