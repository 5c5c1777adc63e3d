#include "sdk/ModelFactory.h"

#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "core/CYDEV.h"
#include "sdk/CameraIdentify.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"
#include "transport/PCIE.h"

namespace {

constexpr uint32_t QUEUE_MARGIN = 100;  // pixels added to each side of the image
constexpr uint32_t QUEUE_BYTES_PER_PIXEL = 4;

struct TestModel {
    std::function<ZRVBASE*()> create;
    std::string prefix;
};

std::mutex& testModelsMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::map<uint32_t, TestModel>& testModels() {
    static auto* models = new std::map<uint32_t, TestModel>;
    return *models;
}

bool testModel(uint32_t type, TestModel* model) {
    std::lock_guard<std::mutex> lock(testModelsMutex());
    auto it = testModels().find(type);
    if (it == testModels().end()) return false;
    *model = it->second;
    return true;
}

bool isPcieType(uint32_t type) { return (type >> 16) != 0; }

// Class constructors report no failure; running out of memory is the one
// way they fail.
ZRVBASE* makeObject(const std::function<ZRVBASE*()>& create) {
    try {
        return create();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void runCheck(const FirmwareDate& date, uint32_t index) {
    if (date.check == FirmwareCheck::A) CheckDriverVersion(index, date.year, date.month, date.day);
    if (date.check == FirmwareCheck::B) CheckDriverVersionB(index, date.year, date.month, date.day);
}

}  // namespace

const ModelRow* FindModelRow(uint32_t type, uint8_t colourFlag) {
    size_t count = 0;
    const ModelRow* table = ModelTable(&count);
    for (size_t i = 0; i < count; ++i) {
        const ModelRow& row = table[i];
        if (row.type == type && (row.colour == ANY_COLOUR || row.colour == (colourFlag != 0 ? 1 : 0))) return &row;
    }
    return nullptr;
}

int32_t InitZORVEXClass(uint32_t type, uint32_t index) {
    ZLOG("ZORVEX|ZORVEX|InitZORVEXClass|InitZORVEXClass(camType,index):  %d %d", type, index);
    if (index >= MAXDEVICE) return -1;
    CYDEV& d = cydev[index];
    std::memset(d.id, 0, sizeof d.id);

    uint8_t colourFlag = 0;
    if (isPcieType(type)) {
        if (auto* camera = static_cast<ZRVPCIEHANDLE*>(d.handle.load())) colourFlag = camera->vidpidFlag;
    }
    const ModelRow* row = FindModelRow(type, colourFlag);
    TestModel test;
    const bool tested = testModel(type, &test);
    if (!tested && row == nullptr) {
        ZLOG("ZORVEXRD|ZORVEX|InitZORVEXClass|Camera Type is not correct %d", type);
        return -1;
    }

    ZRVBASE* camera = makeObject(tested ? test.create : std::function<ZRVBASE*()>(row->create));
    d.qcam = camera;
    if (camera == nullptr) return -1;

    const char* prefix = row != nullptr ? row->prefix : test.prefix.c_str();
    std::strncpy(d.id, prefix, sizeof d.id - 1);
    if (row != nullptr) {
        if ((row->marks & MARK_FX3) != 0) camera->isfx3 = 1;
        if ((row->marks & MARK_NO_USB) != 0) camera->usbtype = 0;
        runCheck(row->firmware, index);
    }

    ZLOG("ZORVEXRD|ZORVEX|InitZORVEXClass|index = %d cydev[index].id = %s", index, d.id);
    ZLOG("ZORVEXRD|ZORVEX|InitZORVEXClass|nSize ccdimagew ccdimageh %d %d", camera->ccdimagew, camera->ccdimageh);
    // 32-bit arithmetic, as the queue length is.
    const uint32_t size =
        (camera->ccdimagew + QUEUE_MARGIN) * (camera->ccdimageh + QUEUE_MARGIN) * QUEUE_BYTES_PER_PIXEL;
    int32_t result = 0;
    if (d.imagequeuelength.load() < size) {
        d.imagequeuelength = size;
        ZLOG("ZORVEX|ZORVEX|InitZORVEXClass|imagequeuelength %d framelength %d", size, size);
    }
    if (!d.imagequeue.Initialize(d.imagequeuelength.load())) {
        ZLOG("ZORVEX|ZORVEX|InitZORVEXClass|ERROR");
        result = -1;
    }
    ZLOG("ZORVEX|ZORVEX|InitZORVEXClass|END");
    camera->camtype = static_cast<int32_t>(type);
    return result;
}

void RegisterTestModelClass(uint32_t type, std::function<ZRVBASE*()> create, const char* prefix) {
    std::lock_guard<std::mutex> lock(testModelsMutex());
    if (!create) {
        testModels().erase(type);
        return;
    }
    testModels()[type] = TestModel{std::move(create), prefix != nullptr ? prefix : ""};
}
