#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/FrameMemoryLimit.h"
#include "platform/win32.h"

namespace {

// The address sanitizer's runtime, where the program has it (the test
// programs' own code is not instrumented, the library's is).
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

uint8_t* block(size_t size) {
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// Sizes around a page's end: every byte asked for is there, zeroed, and
// stays what is written to it.
TEST(VirtualMemory, BlocksAreZeroedAndWholeAtEverySize) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t size : {size_t{1}, page - 1, page, page + 1, 3 * page + 17, size_t{40} << 20}) {
        SCOPED_TRACE(size);
        uint8_t* b = block(size);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::count(b, b + size, uint8_t{0}), std::ptrdiff_t(size));
        std::fill(b, b + size, uint8_t{0x5A});
        EXPECT_EQ(std::count(b, b + size, uint8_t{0x5A}), std::ptrdiff_t(size));
        EXPECT_EQ(VirtualFree(b, 0, MEM_RELEASE), TRUE);
    }
}

TEST(VirtualMemory, RefusesWhatItDoesNotServe) {
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

    uint8_t* b = block(100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(VirtualAlloc(b, 100, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualFree(b + 1, 0, MEM_RELEASE), FALSE);
    EXPECT_EQ(VirtualFree(b, 100, MEM_RELEASE), FALSE);
    EXPECT_EQ(VirtualFree(b, 0, MEM_RELEASE), TRUE);
    SetLastError(0);
    EXPECT_EQ(VirtualFree(b, 0, MEM_RELEASE), FALSE) << "released twice";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(VirtualFree(nullptr, 0, MEM_RELEASE), FALSE);
}

// The host's memory and swap in bytes, as /proc/meminfo gives them.
size_t memoryAndSwap() {
    std::ifstream meminfo("/proc/meminfo");
    size_t total = 0;
    std::string key;
    size_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemTotal:" || key == "SwapTotal:") total += kib * 1024;
    }
    return total;
}

// A block the host cannot hold is refused at the call, as a commit is,
// rather than granted and its pages missing when the frames touch them:
// more than its memory and swap at once, or beside a block held.
TEST(VirtualMemory, RefusesWhatTheHostCannotHold) {
    const size_t host = memoryAndSwap();
    ASSERT_GT(host, size_t{0});
    for (size_t size : {host + (size_t{1} << 30), size_t{4} << 40}) {
        SCOPED_TRACE(size);
        SetLastError(0);
        uint8_t* b = block(size);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        if (b != nullptr) VirtualFree(b, 0, MEM_RELEASE);
    }
    // Untouched, the held block costs the host nothing but its commit.
    uint8_t* held = block(host / 5 * 3);
    if (held == nullptr) GTEST_SKIP() << "the kernel's strict commit limit refuses three fifths of the host";
    SetLastError(0);
    uint8_t* beside = block(host / 5 * 3);
    EXPECT_EQ(beside, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    if (beside != nullptr) VirtualFree(beside, 0, MEM_RELEASE);
    VirtualFree(held, 0, MEM_RELEASE);
}

// A test's limit on what is held refuses as the host's memory does; the
// pages of a block given back count no more, and lifted it refuses nothing.
TEST(VirtualMemory, ATestLimitRefusesBlocksPastIt) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t before = platform::memory::held();
    platform::memory::setLimit(before);
    EXPECT_EQ(block(1), nullptr) << "nothing past what is held";
    platform::memory::setLimit(SIZE_MAX);
    uint8_t* first = block(page + 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(platform::memory::held(), before + 2 * page);
    platform::memory::setLimit(before + 5 * page);
    SetLastError(0);
    EXPECT_EQ(block(3 * page + 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    uint8_t* second = block(3 * page);
    EXPECT_NE(second, nullptr) << "up to the limit";
    EXPECT_EQ(block(1), nullptr);
    ASSERT_EQ(VirtualFree(first, 0, MEM_RELEASE), TRUE);
    uint8_t* third = block(2 * page);
    EXPECT_NE(third, nullptr) << "what was given back is free again";
    platform::memory::setLimit(SIZE_MAX);
    uint8_t* large = block(size_t{64} << 20);
    EXPECT_NE(large, nullptr);
    for (uint8_t* b : {second, third, large}) {
        if (b != nullptr) VirtualFree(b, 0, MEM_RELEASE);
    }
    EXPECT_EQ(platform::memory::held(), before);
}

// A copy one byte past a block that ends on a page's end, or one before its
// start, faults.
TEST(VirtualMemoryDeathTest, ABytePastEitherEndFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uint8_t* whole = block(2 * page);
    ASSERT_NE(whole, nullptr);
    volatile uint8_t* past = whole + 2 * page;
    volatile uint8_t* before = whole - 1;
    EXPECT_DEATH(*past = 1, "");
    EXPECT_DEATH(*before = 1, "");
    VirtualFree(whole, 0, MEM_RELEASE);
}

// Under the address sanitizer the rest of a block's last page is poisoned,
// so that the library's copies past its end are reported, and it is clean
// again once the block is given back.
TEST(VirtualMemory, TheRestOfTheLastPageIsPoisonedUnderTheSanitizer) {
    if (__asan_address_is_poisoned == nullptr) GTEST_SKIP() << "no address sanitizer";
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uint8_t* b = block(page + 5);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(b + page + 4));
    EXPECT_TRUE(__asan_address_is_poisoned(b + page + 5));
    EXPECT_TRUE(__asan_address_is_poisoned(b + 2 * page - 1));
    ASSERT_EQ(VirtualFree(b, 0, MEM_RELEASE), TRUE);
    uint8_t* again = block(2 * page);
    ASSERT_NE(again, nullptr);
    for (size_t at : {size_t{0}, page + 5, 2 * page - 1}) EXPECT_FALSE(__asan_address_is_poisoned(again + at)) << at;
    VirtualFree(again, 0, MEM_RELEASE);
}

}  // namespace
