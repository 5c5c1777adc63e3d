#include "x2plugin/ProcessState.h"

#include <algorithm>
#include <cstring>

namespace x2 {

std::atomic<int> g_SdkStarted{0};
std::atomic<int> g_CameraCount{0};
char g_CameraIds[MAX_CAMERAS][CAMERA_ID_SIZE];
char g_VersionText[VERSION_TEXT_SIZE];
std::mutex g_ProcessTextLock;

namespace {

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

}  // namespace x2
