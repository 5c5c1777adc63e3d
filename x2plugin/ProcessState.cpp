#include "x2plugin/ProcessState.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace x2 {

std::atomic<int> g_SdkStarted{0};
std::atomic<int> g_CameraCount{0};
char g_CameraIds[MAX_CAMERAS][CAMERA_ID_SIZE];
char g_VersionText[VERSION_TEXT_SIZE];
std::mutex g_ProcessTextLock;

namespace {

// Holders per open camera; the lock also keeps an opening and its count, or
// a count's end and the close, from interleaving with another object's.
std::mutex g_HoldLock;
std::map<zorvex_handle*, int> g_Holders;

int listedUnlocked() { return std::clamp(g_CameraCount.load(), 0, MAX_CAMERAS); }

void scanUnlocked(const SdkApi& api) {
    std::memset(g_CameraIds, 0, sizeof g_CameraIds);
    g_CameraCount = static_cast<int>(api.ScanZORVEX());
    for (int i = 0; i < listedUnlocked(); ++i) {
        api.GetZORVEXId(i, g_CameraIds[i]);
        g_CameraIds[i][CAMERA_ID_SIZE - 1] = '\0';
    }
}

}  // namespace

void startSdkOnce(const SdkApi& api) {
    int stopped = 0;
    if (g_SdkStarted.compare_exchange_strong(stopped, 1)) api.InitZORVEXResource();
}

void rescanCameras(const SdkApi& api) {
    std::lock_guard<std::mutex> lock(g_ProcessTextLock);
    scanUnlocked(api);
}

void scanIfNoCamera(const SdkApi& api) {
    std::lock_guard<std::mutex> lock(g_ProcessTextLock);
    if (g_CameraCount.load() <= 0) scanUnlocked(api);
}

int listedCameras() { return listedUnlocked(); }

bool cameraIdAt(int index, char* id) {
    std::lock_guard<std::mutex> lock(g_ProcessTextLock);
    const bool listed = index >= 0 && index < listedUnlocked();
    if (listed) {
        std::memcpy(id, g_CameraIds[index], CAMERA_ID_SIZE);
    } else {
        id[0] = '\0';
    }
    return listed;
}

int findCameraId(const char* id) {
    std::lock_guard<std::mutex> lock(g_ProcessTextLock);
    for (int i = 0; i < listedUnlocked(); ++i) {
        if (std::strcmp(g_CameraIds[i], id) == 0) return i;
    }
    return -1;
}

zorvex_handle* holdCamera(const SdkApi& api, const char* id) {
    std::lock_guard<std::mutex> lock(g_HoldLock);
    zorvex_handle* handle = api.OpenZORVEX(id);
    if (handle != nullptr) ++g_Holders[handle];
    return handle;
}

void releaseCamera(const SdkApi& api, zorvex_handle* handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::mutex> lock(g_HoldLock);
    const auto held = g_Holders.find(handle);
    if (held != g_Holders.end() && --held->second > 0) return;
    if (held != g_Holders.end()) g_Holders.erase(held);
    api.CloseZORVEX(handle);
}

}  // namespace x2
