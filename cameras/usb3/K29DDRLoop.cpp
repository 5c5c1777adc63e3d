#include "cameras/usb3/K29DDRLoop.h"

#include <algorithm>

#include "core/Log.h"

K29DDRLoop::K29DDRLoop(uint8_t* buffer, uint64_t capacity, uint64_t frameBytes)
    : capacity_(buffer != nullptr ? capacity : 0), frame_(buffer, capacity_, frameBytes, false) {}

uint32_t K29DDRLoop::ReadBlocks(K29DDRTransfers& io, uint32_t level) {
    // The level is the camera's word: no more blocks are read than the
    // buffer takes.
    const int64_t most = int64_t(capacity_ / MAIN_BLOCK) + 1;
    int64_t n = std::min<int64_t>(int64_t(uint64_t(level) * TAIL_BLOCK / MAIN_BLOCK) - MAIN_BLOCKS_LESS, most);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  Begin Transfer Data From DDR to computer DDR  %d", level);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  TotalRead  %d", static_cast<int32_t>(n));
    io.Begin(MAIN_BLOCK);
    uint8_t* block = nullptr;
    uint32_t bytes = 0;
    int pass = 0;
    while (n > 0 && !io.Quit()) {
        if (++pass % LEVEL_REFRESH_BLOCKS == 0) io.Level();
        if (io.Wait(&block, &bytes, MAIN_BLOCK)) {
            --n;
            ++mainBlocks_;
            ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|totalRead %d", static_cast<int32_t>(n));
            uint64_t head = 0;
            if (frame_.AddBlock(block, bytes, &head) == DDRFrameAssembler::Block::Head) {
                ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|Found Head, start_position  %d", static_cast<uint32_t>(head));
            }
        } else {
            ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|readusb failure");
        }
        io.Begin(MAIN_BLOCK);
    }
    if (!io.Quit() && io.Wait(&block, &bytes, MAIN_BLOCK)) frame_.Append(block, bytes);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| Finished BIG PACKAGE Read. TotalReadBytes %d",
         static_cast<uint32_t>(frame_.Length()));
    const uint32_t rest = io.Level();
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  DDR Data Remain  %d", rest);
    const int64_t room = int64_t((capacity_ - std::min(capacity_, frame_.Length()) + TAIL_BLOCK - 1) / TAIL_BLOCK);
    int64_t m = std::min<int64_t>(int64_t(rest) - 1, room);
    tailBlocks_ = std::max<int64_t>(m, 0);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  DDR Data Remain read : total  %d", static_cast<int32_t>(m));
    if (m > 0 && !io.Quit()) {
        io.Begin(TAIL_BLOCK);
        while (!io.Quit()) {
            if (io.Wait(&block, &bytes, TAIL_BLOCK)) {
                --m;
                ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  DDR Data Remain read : total  %d", static_cast<int32_t>(m));
                frame_.Append(block, bytes);
            } else {
                ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| readusb failure");
            }
            if (m <= 0) break;
            io.Begin(TAIL_BLOCK);
        }
    }
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| Finished All Read. TotalReadBytes %d",
         static_cast<uint32_t>(frame_.Length()));
    io.Stop();
    return rest;
}
