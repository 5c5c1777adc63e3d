#include "transport/OldDriverDevice.h"

#include <cstring>
#include <string>

#include "transport/DeviceInterfacePath.h"

namespace {

constexpr uint32_t NO_CAMERA_TYPE = 0xFFFFFFFFu;
constexpr size_t MAX_DEVICE_PATH = 1024;

constexpr uint8_t hexDigit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

constexpr uint32_t hexField(const char* text, int first, int digits) {
    uint32_t value = 0;
    for (int i = 0; i < digits; ++i) value = value << 4 | hexDigit(text[first + i]);
    return value;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as the drivers' INF files write it.
constexpr GUID guidFromText(const char* t) {
    return GUID{hexField(t, 1, 8),
                static_cast<uint16_t>(hexField(t, 10, 4)),
                static_cast<uint16_t>(hexField(t, 15, 4)),
                {static_cast<uint8_t>(hexField(t, 20, 2)), static_cast<uint8_t>(hexField(t, 22, 2)),
                 static_cast<uint8_t>(hexField(t, 25, 2)), static_cast<uint8_t>(hexField(t, 27, 2)),
                 static_cast<uint8_t>(hexField(t, 29, 2)), static_cast<uint8_t>(hexField(t, 31, 2)),
                 static_cast<uint8_t>(hexField(t, 33, 2)), static_cast<uint8_t>(hexField(t, 35, 2))}};
}

struct OldDriverClass {
    GUID interfaceClass;
    uint32_t camType;
};

// Same order as OLD_DRIVER_MODELS.
constexpr OldDriverClass OLD_DRIVER_CLASSES[OLD_DRIVER_MODEL_COUNT] = {
    {guidFromText("{68F1A82A-BE57-40FE-B782-C264F6BB7364}"), 1006},            // VISK81E
    {guidFromText("{8BD68E8B-CB73-49DF-98B8-DB58AA4ED805}"), NO_CAMERA_TYPE},  // ZRVG1T
    {guidFromText("{97D669DB-AD18-46F1-8FCB-85061352AA11}"), NO_CAMERA_TYPE},  // ZRVG1V
    {guidFromText("{7EE02E92-1EE4-45E2-AA25-F69FFFA5885A}"), 2001},            // ZRVG1S
    {guidFromText("{FAD10FD6-322E-406A-8EFB-21E641FE8FD2}"), 891},             // ZRVK15L
    {guidFromText("{1621861C-F52C-4F8D-BFC2-DDC14C6A33DE}"), 453},             // ZRVK15P
    {guidFromText("{6333544C-40F8-4640-84BA-8C36BA48016B}"), 892},             // ZRVK16S
    {guidFromText("{47ACCC49-D19F-4EA4-ADD8-72B244E3F7A1}"), 905},             // ZRVK16T
    {guidFromText("{9B0F2D5A-7A29-4680-904E-68B6920040A7}"), 400},             // ZRVK15
    {guidFromText("{C7CC75C3-243E-418E-8854-D5DE81C8C018}"), 893},             // ZRVK24
    {guidFromText("{D8CEC92B-02B8-45A5-854E-A51DFF1E458D}"), 894},             // ZRVK77
    {guidFromText("{AF7ADD0B-6E3E-4E96-B0A8-7AA586433749}"), 613},             // ZRVK64
    {guidFromText("{9E34C79D-E3D5-4D88-8F50-1D5D2047FAAD}"), 895},             // ZRVK12
    {guidFromText("{163F7A65-8405-4919-B849-54C6ACE83B75}"), 896},             // ZRVK21
    {guidFromText("{2324F02B-5AC8-75AF-7CB7-30B57122D216}"), 897},             // ZRVK55
    {guidFromText("{01630357-6BEA-4E7E-9600-6DEAB4BCD543}"), 220},             // VISK73P
};

const OldDriverClass* findClass(const char* modelCode) {
    if (modelCode == nullptr) return nullptr;
    for (int i = 0; i < OLD_DRIVER_MODEL_COUNT; ++i) {
        if (std::strcmp(OLD_DRIVER_MODELS[i], modelCode) == 0) return &OLD_DRIVER_CLASSES[i];
    }
    return nullptr;
}

}  // namespace

const char* const OLD_DRIVER_MODELS[OLD_DRIVER_MODEL_COUNT] = {
    "VISK81E", "ZRVG1T", "ZRVG1V", "ZRVG1S", "ZRVK15L", "ZRVK15P", "ZRVK16S", "ZRVK16T",
    "ZRVK15",  "ZRVK24", "ZRVK77", "ZRVK64", "ZRVK12",  "ZRVK21",  "ZRVK55",  "VISK73P",
};

GUID GetOldDriverGuid(const char* modelCode) {
    const OldDriverClass* c = findClass(modelCode);
    return c != nullptr ? c->interfaceClass : GUID{};
}

uint32_t GetOldDriverCamType(const char* modelCode) {
    const OldDriverClass* c = findClass(modelCode);
    return c != nullptr ? c->camType : NO_CAMERA_TYPE;
}

int GetDevicePathByGuid(const GUID& interfaceClass, char* path) {
    if (path == nullptr) return 0;
    std::string found;
    if (!DeviceInterfacePath(interfaceClass, 0, &found)) return 0;
    const size_t length = found.size() < MAX_DEVICE_PATH ? found.size() : MAX_DEVICE_PATH;
    std::memcpy(path, found.data(), length);
    path[length] = '\0';
    return 1;
}

uint32_t OpenOldDriverDevice(HANDLE* handle, const GUID& interfaceClass) {
    if (handle == nullptr) return 0xFFFFFFFFu;
    char path[2048] = {};
    if (!GetDevicePathByGuid(interfaceClass, path)) return 0xFFFFFFFFu;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    *handle = file;
    return file == INVALID_HANDLE_VALUE ? 0xFFFFFFFFu : 0;
}

uint32_t CloseOldDriverDevice(HANDLE handle) {
    return CloseHandle(handle) ? 0 : 0xFFFFFFFFu;
}
