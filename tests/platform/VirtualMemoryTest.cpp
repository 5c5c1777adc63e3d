#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>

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
