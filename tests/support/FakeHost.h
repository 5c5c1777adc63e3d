// The host's services as a camera plug-in receives them, with what they were
// asked recorded in a HostRecord that outlives them (the camera object owns
// and deletes the services it is given).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "x2plugin/host/HostServices.h"

namespace test {

class FakeFacade;

struct HostRecord {
    std::vector<std::string> deleted;  // service names in the order they were deleted
    std::atomic<int> locks{0};
    std::atomic<int> unlocks{0};
    std::vector<int> sleeps;  // milliseconds asked of the sleeper
    // Settings store: section -> key -> value as text.
    std::map<std::string, std::map<std::string, std::string>> settings;
    std::vector<std::string> settingWrites;  // "section|key=value"
};

// A real lock that fails the test on a re-entrant lock or an unlock by a
// thread that does not hold it (the host's mutex is not recursive).
class FakeMutex : public x2::Mutex {
public:
    explicit FakeMutex(HostRecord& record) : m_record(record) {}
    ~FakeMutex() override;
    int lock() override;
    int unlock() override;
    bool held() const { return m_owner.load() != std::thread::id(); }

private:
    HostRecord& m_record;
    std::mutex m_lock;
    std::atomic<std::thread::id> m_owner{};
};

// Records the pause and returns at once, or, given a time scale, also waits
// the pause divided by it (a host that waits while the library's clock runs
// that much faster).
class FakeSleeper : public x2::Sleeper {
public:
    explicit FakeSleeper(HostRecord& record, double timeScale = 0) : m_record(record), m_timeScale(timeScale) {}
    ~FakeSleeper() override;
    void sleep(const int& milliseconds) override;

private:
    HostRecord& m_record;
    double m_timeScale;
};

class FakeIniStore : public x2::BasicIniUtil {
public:
    explicit FakeIniStore(HostRecord& record) : m_record(record) {}
    ~FakeIniStore() override;
    int readInt(const char* section, const char* key, const int& defaultValue) override;
    int writeInt(const char* section, const char* key, const int& value) override;
    int readString(const char* section, const char* key, const char* defaultValue, char* dest, int size) override;
    int writeString(const char* section, const char* key, const char* value) override;

private:
    const std::string* find(const char* section, const char* key) const;
    HostRecord& m_record;
};

// Services the camera only holds and deletes.
class FakeSerX : public x2::SerX {
public:
    explicit FakeSerX(HostRecord& record) : m_record(record) {}
    ~FakeSerX() override { m_record.deleted.push_back("SerX"); }

private:
    HostRecord& m_record;
};

class FakeLogger : public x2::Logger {
public:
    explicit FakeLogger(HostRecord& record) : m_record(record) {}
    ~FakeLogger() override { m_record.deleted.push_back("Logger"); }

private:
    HostRecord& m_record;
};

class FakeTickCount : public x2::TickCountInterface {
public:
    explicit FakeTickCount(HostRecord& record) : m_record(record) {}
    ~FakeTickCount() override { m_record.deleted.push_back("TickCount"); }

private:
    HostRecord& m_record;
};

class FakeHostString : public x2::HostString {
public:
    void setText(const char* text) override { value = text != nullptr ? text : ""; }
    std::string value;
};

// Which services a host hands over; the mutex, the settings store and the
// facade may be missing.
struct HostOptions {
    bool mutex = true;
    bool settings = true;
    bool facade = true;
    double sleeperTimeScale = 0;  // 0: the sleeper does not wait
};

// One set of the seven services. The pointers stay valid while the camera
// object that received them lives.
struct FakeServices {
    FakeServices(HostRecord& record, HostOptions options = {});

    FakeSerX* serial;
    FakeFacade* facade;
    FakeSleeper* sleeper;
    FakeIniStore* settings;
    FakeLogger* logger;
    FakeMutex* mutex;
    FakeTickCount* ticks;
};

}  // namespace test
