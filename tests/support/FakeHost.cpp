#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/FakeDialog.h"

namespace test {

FakeMutex::~FakeMutex() {
    EXPECT_FALSE(held()) << "host mutex deleted while held";
    m_record.deleted.push_back("Mutex");
}

int FakeMutex::lock() {
    if (m_owner.load() == std::this_thread::get_id()) {
        ADD_FAILURE() << "host mutex locked again by the thread that holds it";
        return 0;
    }
    m_lock.lock();
    m_owner = std::this_thread::get_id();
    ++m_record.locks;
    return 0;
}

int FakeMutex::unlock() {
    if (m_owner.load() != std::this_thread::get_id()) {
        ADD_FAILURE() << "host mutex unlocked by a thread that does not hold it";
        return 0;
    }
    m_owner = std::thread::id();
    ++m_record.unlocks;
    m_lock.unlock();
    return 0;
}

FakeSleeper::~FakeSleeper() { m_record.deleted.push_back("Sleeper"); }

void FakeSleeper::sleep(const int& milliseconds) {
    m_record.sleeps.push_back(milliseconds);
    if (m_timeScale > 0 && milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds / m_timeScale));
    }
}

FakeIniStore::~FakeIniStore() { m_record.deleted.push_back("BasicIniUtil"); }

const std::string* FakeIniStore::find(const char* section, const char* key) const {
    auto s = m_record.settings.find(section != nullptr ? section : "");
    if (s == m_record.settings.end()) return nullptr;
    auto k = s->second.find(key != nullptr ? key : "");
    return k == s->second.end() ? nullptr : &k->second;
}

int FakeIniStore::readInt(const char* section, const char* key, const int& defaultValue) {
    const std::string* value = find(section, key);
    return value != nullptr ? std::atoi(value->c_str()) : defaultValue;
}

int FakeIniStore::writeInt(const char* section, const char* key, const int& value) {
    return writeString(section, key, std::to_string(value).c_str());
}

int FakeIniStore::readString(const char* section, const char* key, const char* defaultValue, char* dest,
                             int size) {
    if (dest == nullptr || size <= 0) return 0;
    const std::string* value = find(section, key);
    const std::string text = value != nullptr ? *value : (defaultValue != nullptr ? defaultValue : "");
    const size_t length = std::min(text.size(), size_t(size - 1));
    std::memcpy(dest, text.data(), length);
    dest[length] = '\0';
    return 0;
}

int FakeIniStore::writeString(const char* section, const char* key, const char* value) {
    const std::string s = section != nullptr ? section : "", k = key != nullptr ? key : "";
    m_record.settings[s][k] = value != nullptr ? value : "";
    m_record.settingWrites.push_back(s + "|" + k + "=" + m_record.settings[s][k]);
    return 0;
}

FakeServices::FakeServices(HostRecord& record, HostOptions options)
    : serial(new FakeSerX(record)),
      facade(options.facade ? new FakeFacade(record) : nullptr),
      sleeper(new FakeSleeper(record, options.sleeperTimeScale)),
      settings(options.settings ? new FakeIniStore(record) : nullptr),
      logger(new FakeLogger(record)),
      mutex(options.mutex ? new FakeMutex(record) : nullptr),
      ticks(new FakeTickCount(record)) {}

}  // namespace test
