#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/FrameMemoryLimit.h"
#include "platform/win32.h"
#include "tests/support/HostMemoryFiles.h"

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
    if (held == nullptr) GTEST_SKIP() << "the kernel's commit limit or the host's memory now refuses three fifths";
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

// One host as the files of /proc and of its cgroups give it, and the most a
// block may take of it now, worked out by hand from those figures.
struct HostRow {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    uint64_t roomMiB;
};

void PrintTo(const HostRow& row, std::ostream* os) { *os << row.name; }

std::string mib(uint64_t n) { return std::to_string(n * test::MIB) + "\n"; }

// The process's cgroup as /proc/self/cgroup and mountinfo show it: in
// /app/job of the unified hierarchy, mounted alone, or in /batch/job of the
// memory controller's, the controllers' hierarchies mounted beside the
// unified one (as a container on an older host has them).
struct CgroupView {
    const char* cgroups;
    const char* mounts;
};

const CgroupView UNIFIED{"0::/app/job\n",
                         "22 1 253:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                         "24 22 0:22 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
                         "rw,nsdelegate\n"};
const CgroupView CONTROLLER{
    "5:cpu,cpuacct:/\n4:memory:/batch/job\n0::/\n",
    "22 1 253:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"};

// A unified cgroup's memory.stat, `active` and `inactive` MiB of file pages.
std::string unifiedStat(uint64_t active, uint64_t inactive) {
    return "anon 1048576\nfile " + std::to_string((active + inactive) * test::MIB) + "\nactive_anon 1048576\n" +
           "inactive_file " + std::to_string(inactive * test::MIB) + "\nactive_file " +
           std::to_string(active * test::MIB) + "\nfile_mapped 0\n";
}

// The memory controller's memory.stat: the cgroup's own pages, then its subtree's.
std::string controllerStat(uint64_t inactive) {
    return "cache 0\ninactive_file 0\nactive_file 0\nhierarchical_memory_limit 268435456\n"
           "total_inactive_file " +
           std::to_string(inactive * test::MIB) + "\ntotal_active_file 0\n";
}

using Files = std::vector<std::pair<std::string, std::string>>;

// 64 GiB of memory and 8 GiB of it available (unless `meminfo` says
// otherwise), the process in `view`'s cgroup.
Files inCgroup(const CgroupView& view, Files cgroupFiles,
               const std::string& meminfo = test::HostMemoryFiles::meminfo(65536, 8192)) {
    Files files{{"proc/meminfo", meminfo}, {"proc/self/cgroup", view.cgroups}, {"proc/self/mountinfo", view.mounts}};
    files.insert(files.end(), cgroupFiles.begin(), cgroupFiles.end());
    return files;
}

const std::string JOB2 = "sys/fs/cgroup/app/job/";
const std::string APP2 = "sys/fs/cgroup/app/";
const std::string JOB1 = "sys/fs/cgroup/memory/batch/job/";

const HostRow HOST_ROWS[] = {
    // What the host has available now, not its total (64 GiB here).
    {"AvailableMemory", {{"proc/meminfo", test::HostMemoryFiles::meminfo(65536, 128)}}, 128},
    {"AvailableMemoryAndFreeSwap", {{"proc/meminfo", test::HostMemoryFiles::meminfo(65536, 64, 1024, 40)}}, 104},
    // A unified cgroup's limit less its use, file pages not counted as use;
    // the swap it may still take, as far as the host has it free.
    {"UnifiedLimit",
     inCgroup(UNIFIED, {{JOB2 + "memory.max", mib(256)},
                        {JOB2 + "memory.current", mib(200)},
                        {JOB2 + "memory.stat", unifiedStat(0, 0)}}),
     56},
    {"UnifiedLimitFilePages",
     inCgroup(UNIFIED, {{JOB2 + "memory.max", mib(256)},
                        {JOB2 + "memory.current", mib(200)},
                        {JOB2 + "memory.stat", unifiedStat(24, 40)}}),
     120},
    {"UnifiedParentsLimit",
     inCgroup(UNIFIED, {{JOB2 + "memory.max", "max\n"},
                        {JOB2 + "memory.current", mib(150)},
                        {APP2 + "memory.max", mib(300)},
                        {APP2 + "memory.current", mib(230)},
                        {APP2 + "memory.stat", unifiedStat(0, 0)}}),
     70},
    {"UnifiedLimitAndSwapLimit",
     inCgroup(UNIFIED,
              {{JOB2 + "memory.max", mib(256)},
               {JOB2 + "memory.current", mib(200)},
               {JOB2 + "memory.swap.max", mib(64)},
               {JOB2 + "memory.swap.current", mib(30)}},
              test::HostMemoryFiles::meminfo(65536, 8192, 4096, 4096)),
     90},
    {"UnifiedLimitAndFreeSwap",
     inCgroup(
         UNIFIED,
         {{JOB2 + "memory.max", mib(256)}, {JOB2 + "memory.current", mib(200)}, {JOB2 + "memory.swap.max", "max\n"}},
         test::HostMemoryFiles::meminfo(65536, 8192, 4096, 16)),
     72},
    // The memory controller's limit less its use, and its limit on memory and swap together.
    {"ControllerLimit",
     inCgroup(CONTROLLER, {{JOB1 + "memory.limit_in_bytes", mib(256)},
                           {JOB1 + "memory.usage_in_bytes", mib(200)},
                           {JOB1 + "memory.stat", controllerStat(0)}}),
     56},
    {"ControllerLimitFilePages",
     inCgroup(CONTROLLER, {{JOB1 + "memory.limit_in_bytes", mib(256)},
                           {JOB1 + "memory.usage_in_bytes", mib(200)},
                           {JOB1 + "memory.stat", controllerStat(40)}}),
     96},
    {"ControllerMemoryAndSwapLimit",
     inCgroup(CONTROLLER,
              {{JOB1 + "memory.limit_in_bytes", mib(256)},
               {JOB1 + "memory.usage_in_bytes", mib(100)},
               {JOB1 + "memory.memsw.limit_in_bytes", mib(200)},
               {JOB1 + "memory.memsw.usage_in_bytes", mib(150)}},
              test::HostMemoryFiles::meminfo(65536, 8192, 4096, 4096)),
     50},
    // A container's view: the hierarchy mounted from the container's cgroup,
    // the process in a cgroup below it.
    {"ControllerMountedFromTheContainersCgroup",
     {{"proc/meminfo", test::HostMemoryFiles::meminfo(65536, 8192)},
      {"proc/self/cgroup", "4:memory:/docker/4f2a/job\n"},
      {"proc/self/mountinfo",
       "35 31 0:32 /docker/4f2a /sys/fs/cgroup/memory ro,relatime master:12 - cgroup cgroup rw,memory\n"},
      {"sys/fs/cgroup/memory/memory.limit_in_bytes", mib(1024)},
      {"sys/fs/cgroup/memory/memory.usage_in_bytes", mib(200)},
      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", mib(256)},
      {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", mib(180)}},
     76},
    // A process outside the cgroup namespace the mounts show: no cgroup
    // there is its own, the one its path leads to from the top included.
    {"OutsideTheCgroupNamespace",
     {{"proc/meminfo", test::HostMemoryFiles::meminfo(65536, 1024)},
      {"proc/self/cgroup", "0::/../other\n"},
      {"proc/self/mountinfo", UNIFIED.mounts},
      {"sys/fs/cgroup/cgroup.controllers", "cpu memory\n"},
      {"sys/fs/other/memory.max", mib(256)},
      {"sys/fs/other/memory.current", mib(200)}},
     1024},
    // The controller's "no limit" (the page counter's largest), next to the host's 1 GiB available.
    {"ControllerWithoutLimit",
     inCgroup(CONTROLLER,
              {{JOB1 + "memory.limit_in_bytes", "9223372036854771712\n"}, {JOB1 + "memory.usage_in_bytes", mib(200)}},
              test::HostMemoryFiles::meminfo(65536, 1024)),
     1024},
};

class VirtualMemoryRoom : public ::testing::TestWithParam<HostRow> {};

// A block of the room is granted, a page more is refused, whatever the host's total.
TEST_P(VirtualMemoryRoom, ABlockIsWeighedAgainstWhatTheHostCanGiveNow) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    test::HostMemoryFiles host;
    for (const auto& file : GetParam().files) host.write(file.first, file.second);
    host.use();
    ASSERT_EQ(platform::memory::held(), size_t{0});
    const size_t room = GetParam().roomMiB * test::MIB;
    uint8_t* whole = block(room);
    EXPECT_NE(whole, nullptr) << "the room refused";
    if (whole != nullptr) VirtualFree(whole, 0, MEM_RELEASE);
    SetLastError(0);
    uint8_t* past = block(room + page);
    EXPECT_EQ(past, nullptr) << "a page past the room granted";
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    if (past != nullptr) VirtualFree(past, 0, MEM_RELEASE);
}

std::string hostRowName(const ::testing::TestParamInfo<HostRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Hosts, VirtualMemoryRoom, ::testing::ValuesIn(HOST_ROWS), hostRowName);

// Without figures nothing is refused but by the kernel.
TEST(VirtualMemory, FiguresMissingRefuseNothing) {
    test::HostMemoryFiles host;
    host.use();
    uint8_t* b = block(64 * test::MIB);
    EXPECT_NE(b, nullptr);
    if (b != nullptr) VirtualFree(b, 0, MEM_RELEASE);
}

// The host's memory and swap bind the blocks held together, whatever its
// available memory says (here more than the total, which no host shows).
TEST(VirtualMemory, TheHostsTotalBindsTheBlocksTogether) {
    test::HostMemoryFiles host;
    host.write("proc/meminfo", test::HostMemoryFiles::meminfo(96, 128));
    host.use();
    EXPECT_EQ(block(100 * test::MIB), nullptr);
    uint8_t* held = block(60 * test::MIB);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(block(60 * test::MIB), nullptr) << "granted beside a block held";
    uint8_t* beside = block(36 * test::MIB);
    EXPECT_NE(beside, nullptr) << "up to the total";
    for (uint8_t* b : {held, beside}) {
        if (b != nullptr) VirtualFree(b, 0, MEM_RELEASE);
    }
}

// The blocks held take from the room as far as their pages are not backed
// yet: the host's available memory counts the backed ones out already.
TEST(VirtualMemory, BlocksHeldTakeTheirPagesNotYetBackedFromTheRoom) {
    test::HostMemoryFiles host;
    host.write("proc/meminfo", test::HostMemoryFiles::meminfo(65536, 128));
    host.use();
    uint8_t* held = block(64 * test::MIB);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(block(96 * test::MIB), nullptr) << "granted beside a block held untouched";
    uint8_t* beside = block(64 * test::MIB);
    EXPECT_NE(beside, nullptr) << "the two fill the room";
    if (beside != nullptr) VirtualFree(beside, 0, MEM_RELEASE);
    std::fill(held, held + 64 * test::MIB, uint8_t{1});
    uint8_t* after = block(96 * test::MIB);
    EXPECT_NE(after, nullptr) << "refused beside a block whose pages are backed";
    if (after != nullptr) VirtualFree(after, 0, MEM_RELEASE);
    VirtualFree(held, 0, MEM_RELEASE);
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
