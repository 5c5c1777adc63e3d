// The 5056-wide sensor base's own DDR read loop against a scripted camera:
// how many blocks a level gives, the marker test, the bounds of the buffer
// and the head search.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "cameras/usb3/K29DDRLoop.h"

namespace {

constexpr uint8_t MARKER[4] = {0xEE, 0x11, 0xDD, 0x22};

class Script : public K29DDRTransfers {
public:
    std::deque<uint32_t> levels;         // answered in turn, then the last one again
    std::deque<std::vector<uint8_t>> blocks;  // answered in turn, then zero blocks of the size asked
    int waits = 0, begins = 0, stops = 0;

    uint32_t Level() override {
        if (levels.size() > 1) {
            const uint32_t v = levels.front();
            levels.pop_front();
            return v;
        }
        return levels.empty() ? 0 : levels.front();
    }
    void Begin(uint32_t bytes) override {
        ++begins;
        asked_ = bytes;
    }
    bool Wait(uint8_t** block, uint32_t* bytes, uint32_t) override {
        ++waits;
        if (!blocks.empty()) {
            current_ = blocks.front();
            blocks.pop_front();
        } else {
            current_.assign(asked_, 0);
        }
        *block = current_.data();
        *bytes = static_cast<uint32_t>(current_.size());
        return true;
    }
    void Stop() override { ++stops; }
    bool Quit() override { return false; }

private:
    uint32_t asked_ = 0;
    std::vector<uint8_t> current_;
};

std::vector<uint8_t> markerBlock() {
    std::vector<uint8_t> b(K29DDRLoop::MAIN_BLOCK, 0);
    std::memcpy(b.data() + b.size() - 4, MARKER, 4);
    return b;
}

TEST(K29DDRLoop, TargetIsTheEstimateLessAHundredOrTen) {
    EXPECT_EQ(K29DDRLoop::Target(16767), 16667u);  // a full frame of 3396 rows
    EXPECT_EQ(K29DDRLoop::Target(111), 11u);
    EXPECT_EQ(K29DDRLoop::Target(110), 10u);
    EXPECT_EQ(K29DDRLoop::Target(0), 10u);
}

// 20000 units of 2048 bytes: 494 blocks of 80 KiB with the marker test, one
// more without, then the level read again less one in 2 KiB blocks.
TEST(K29DDRLoop, BlocksOfALevel) {
    std::vector<uint8_t> buffer(500 * size_t(K29DDRLoop::MAIN_BLOCK));
    K29DDRLoop loop(buffer.data(), buffer.size(), 4096);
    Script camera;
    camera.levels = {40, 40};
    camera.blocks.push_back(markerBlock());
    EXPECT_EQ(loop.ReadBlocks(camera, 20000), 40u);
    EXPECT_EQ(loop.MainBlocks(), 494);
    EXPECT_EQ(loop.TailBlocks(), 39);
    EXPECT_EQ(camera.waits, 494 + 1 + 39);
    EXPECT_EQ(camera.stops, 1);
    EXPECT_TRUE(loop.HeadFound());
    EXPECT_EQ(loop.Length(), 493 * uint64_t(K29DDRLoop::MAIN_BLOCK) + K29DDRLoop::MAIN_BLOCK + 39 * 2048);
}

// A level beyond the buffer reads what the buffer takes, and every block
// past it is dropped whole.
TEST(K29DDRLoop, LevelBeyondTheBufferStaysInside) {
    std::vector<uint8_t> buffer(3 * size_t(K29DDRLoop::MAIN_BLOCK) + 100, 0x5A);
    K29DDRLoop loop(buffer.data(), buffer.size() - 100, 4096);
    Script camera;
    camera.levels = {0xFFFFFF};
    for (int i = 0; i < 10; ++i) camera.blocks.push_back(std::vector<uint8_t>(K29DDRLoop::MAIN_BLOCK, 1));
    loop.ReadBlocks(camera, 0xFFFFFF);
    EXPECT_LE(loop.MainBlocks(), 4);
    EXPECT_LE(loop.Length(), buffer.size() - 100);
    for (size_t i = buffer.size() - 100; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << i;
}

// No block ended with the marker: the search finds the first one inside
// what was read and moves what follows it to the front.
TEST(K29DDRLoop, HeadSearchWhenNoBlockEndedWithTheMarker) {
    std::vector<uint8_t> buffer(10 * size_t(K29DDRLoop::MAIN_BLOCK));
    K29DDRLoop loop(buffer.data(), buffer.size(), 4096);
    Script camera;
    camera.levels = {1};
    std::vector<uint8_t> first(K29DDRLoop::MAIN_BLOCK, 0);
    std::memcpy(first.data() + 1000, MARKER, 4);
    first[1004] = 0x77;
    std::memcpy(first.data() + 2000, MARKER, 4);  // a second marker stays where it is
    camera.blocks.push_back(first);
    loop.ReadBlocks(camera, 7 * 40);
    ASSERT_FALSE(loop.HeadFound());
    const uint64_t before = loop.Length();
    EXPECT_EQ(loop.SearchHead(), 1000);
    EXPECT_EQ(loop.Length(), before - 1004);
    EXPECT_EQ(buffer[0], 0x77);
    EXPECT_EQ(0, std::memcmp(buffer.data() + 996, MARKER, 4));
}

}  // namespace
