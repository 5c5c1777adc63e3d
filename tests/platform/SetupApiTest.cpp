#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "TestDriver.h"

using platformtest::TestDriver;

namespace {

constexpr DWORD kFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
constexpr DWORD kHeader = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);

class SetupApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) paths.push_back(platform::registry::add(cls, std::make_shared<TestDriver>()));
        otherPath = platform::registry::add(otherClass, std::make_shared<TestDriver>());
    }
    void TearDown() override {
        for (const std::string& p : paths) platform::registry::remove(p);
        platform::registry::remove(otherPath);
    }
    SP_DEVICE_INTERFACE_DATA entry(HDEVINFO set, DWORD index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        EXPECT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &cls, index, &data));
        return data;
    }
    // The library's two-call pattern; empty when either call misbehaves.
    std::string detailPath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data) {
        DWORD required = 0;
        if (SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &required, nullptr) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return "";
        }
        std::vector<char> buffer(required);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(set, data, detail, required, nullptr, nullptr)) return "";
        return std::string(buffer.data() + kHeader);
    }

    const GUID cls = platformtest::testGuid(10);
    const GUID otherClass = platformtest::testGuid(11);
    std::vector<std::string> paths;
    std::string otherPath;
};

TEST_F(SetupApiTest, ListsTheClassInPlugOrderAndEndsWithNoMoreItems) {
    HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, kFlags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    for (DWORD i = 0; i < 2; ++i) {
        SP_DEVICE_INTERFACE_DATA data = entry(set, i);
        EXPECT_EQ(data.InterfaceClassGuid, cls);
        EXPECT_EQ(data.Flags, SPINT_ACTIVE);
        EXPECT_EQ(detailPath(set, &data), paths[i]);
    }
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &cls, 2, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    // Another class's GUID finds nothing in this list.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &otherClass, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(SetupApiTest, AListIsASnapshot) {
    HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, kFlags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    paths.push_back(platform::registry::add(cls, std::make_shared<TestDriver>()));  // plugged later
    ASSERT_TRUE(platform::registry::remove(paths[0]));                              // unplugged
    SP_DEVICE_INTERFACE_DATA data = entry(set, 0);
    std::string removed = detailPath(set, &data);
    EXPECT_EQ(removed, paths[0]);
    EXPECT_EQ(CreateFileA(removed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    entry(set, 1);
    SP_DEVICE_INTERFACE_DATA past{};
    past.cbSize = sizeof past;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &cls, 2, &past));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, DetailCallChecksItsBuffer) {
    HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, kFlags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data = entry(set, 0);
    const DWORD required = kHeader + static_cast<DWORD>(paths[0].size()) + 1;
    std::vector<char> buffer(required + 8, 'x');
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
    struct Case {
        const char* name;
        bool nullDetail;
        DWORD cbSize;
        DWORD size;
        DWORD error;
    } cases[] = {
        {"size query", true, 0, 0, ERROR_INSUFFICIENT_BUFFER},
        {"no buffer but a size", true, 0, required, ERROR_INVALID_USER_BUFFER},
        {"cbSize of the whole buffer", false, required, required, ERROR_INVALID_USER_BUFFER},
        {"cbSize 5", false, 5, required, ERROR_INVALID_USER_BUFFER},
        {"cbSize 0", false, 0, required, ERROR_INVALID_USER_BUFFER},
        {"buffer smaller than its header", false, 8, 4, ERROR_INVALID_USER_BUFFER},
        {"one byte short", false, 8, required - 1, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail->cbSize = c.cbSize;
        DWORD reported = 0;
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, c.nullDetail ? nullptr : detail, c.size,
                                                      &reported, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(reported, required);
    }
    detail->cbSize = 8;
    EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr));
    EXPECT_EQ(std::string(buffer.data() + kHeader), paths[0]);
    EXPECT_EQ(buffer[required], 'x');  // nothing written past the size given
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, BadListsAndRecordsAreRefused) {
    EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, kFlags), INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetupDiGetClassDevsA(&cls, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, kFlags);
    HDEVINFO other = SetupDiGetClassDevsA(&otherClass, nullptr, nullptr, kFlags);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data - 1;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &cls, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    data = entry(set, 0);
    DWORD required = 0;
    // A record of one list means nothing to another.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(other, &data, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SP_DEVICE_INTERFACE_DATA blank{};
    blank.cbSize = sizeof blank;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &blank, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_FALSE(CloseHandle(set));  // lists have their own release call
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(other));
    for (HDEVINFO bad : {set, static_cast<HDEVINFO>(nullptr), INVALID_HANDLE_VALUE}) {
        EXPECT_FALSE(SetupDiEnumDeviceInterfaces(bad, nullptr, &cls, 0, &data));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(bad, &data, nullptr, 0, &required, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetupDiDestroyDeviceInfoList(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(SetupApi, AnEmptyClassHasNoEntries) {
    const GUID nobody = platformtest::testGuid(12);
    HDEVINFO set = SetupDiGetClassDevsA(&nobody, nullptr, nullptr, kFlags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &nobody, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
}

}  // namespace
