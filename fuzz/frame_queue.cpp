// The frame queue against a byte deque: puts, gets, room tests and
// consumer-side discards in any order, from counters anywhere in their
// 32-bit range (so the wrap is crossed).
//
// Input: size (u16), start count (u32); then operations:
//   0 put (u16 length, bytes)   1 get (u16 length)   2 room test (u16 frame)
//   3 discard   4 discard before a put count (u32 distance from the taken count)
#include <deque>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecord.h"
#include "core/UnlockImageQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    UnlockImageQueue queue;
    if (!queue.Initialize(in.u16() % 0x4000 + 1)) return 0;
    const uint32_t start = in.u32();
    queue.m_nIn = start;
    queue.m_nOut = start;
    std::deque<uint8_t> model;
    std::vector<uint8_t> out;
    while (!in.empty()) {
        switch (in.u8() % 5) {
            case 0: {
                size_t n = 0;
                const uint8_t* bytes = in.take(in.u16() % 0x8000, &n);
                const uint32_t put = queue.Put(bytes, static_cast<uint32_t>(n));
                fuzz::check(put == std::min<size_t>(n, queue.m_nsize - model.size()), "put count");
                model.insert(model.end(), bytes, bytes + put);
                break;
            }
            case 1: {
                out.assign(in.u16(), 0);
                const uint32_t got = queue.Get(out.data(), static_cast<uint32_t>(out.size()));
                fuzz::check(got == std::min(out.size(), model.size()), "get count");
                for (uint32_t i = 0; i < got; ++i) {
                    fuzz::check(out[i] == model.front(), "bytes out of order");
                    model.pop_front();
                }
                break;
            }
            case 2: {
                const uint32_t frame = in.u16();
                const bool room = model.size() < 2 * uint64_t{frame} && model.size() + frame <= queue.m_nsize;
                fuzz::check(queue.HasRoomForFrame(frame) == room, "room test");
                break;
            }
            case 3:
                queue.Discard();
                model.clear();
                break;
            default: {
                const uint32_t distance = in.u32();
                queue.DiscardBefore(queue.m_nOut.load() + distance);
                if (distance <= model.size()) model.erase(model.begin(), model.begin() + distance);
            }
        }
        fuzz::check(queue.GetDataLen() == model.size(), "held count");
    }
    return 0;
}
