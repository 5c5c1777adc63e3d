// What every camera object of the process shares: whether the library was
// started, the camera list of the last scan, the driver's version text, and
// which cameras the objects hold open.
// The library is started once and never released while the process runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "x2plugin/SdkApi.h"

namespace x2 {

constexpr int MAX_CAMERAS = 8;
constexpr size_t CAMERA_ID_SIZE = 256;
constexpr size_t VERSION_TEXT_SIZE = 80;

extern std::atomic<int> g_SdkStarted;
extern std::atomic<int> g_CameraCount;  // as the last scan answered it
extern char g_CameraIds[MAX_CAMERAS][CAMERA_ID_SIZE];
extern char g_VersionText[VERSION_TEXT_SIZE];
// Guards the two texts: several camera objects (imager and guider) may use
// them from different threads.
extern std::mutex g_ProcessTextLock;

// InitZORVEXResource on the first call in the process.
void startSdkOnce(const SdkApi& api);
// Scans again and refills the list.
void rescanCameras(const SdkApi& api);
// Scans only while the last scan found no camera.
void scanIfNoCamera(const SdkApi& api);

// Number of ids in the list (0..MAX_CAMERAS).
int listedCameras();
// Copies id `index` into `id` (CAMERA_ID_SIZE bytes); outside the list the
// id is empty and the answer false.
bool cameraIdAt(int index, char* id);
// Index of the first listed id equal to `id`, or -1.
int findCameraId(const char* id);

// The camera objects of a process (imager and guider, and their settings
// dialogs) may open the same camera, and OpenZORVEX answers an open camera
// with the handle it already has. So each opening through holdCamera is
// counted, and releaseCamera closes the camera only when the last holder
// lets go: one object never closes a camera another one uses.
// holdCamera answers null (and holds nothing) when the camera cannot be opened.
zorvex_handle* holdCamera(const SdkApi& api, const char* id);
void releaseCamera(const SdkApi& api, zorvex_handle* handle);

}  // namespace x2
