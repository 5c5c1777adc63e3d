// How the library learns that a camera was pulled out: its driver answers
// "not connected" to a query that leaves the camera alone (the CyUSB
// driver's version, a WinUSB pipe policy, the PCIe card's listing). The
// capture exports look before they start the camera, while a read waits
// and when a read has a frame; once a look finds the device gone, the
// record's status is CAMERA_LOSE and every export answers as for a lost
// camera until it is closed.
#pragma once

#include "core/CYDEV.h"
#include "platform/win32.h"

// The error of that query (ERROR_SUCCESS when the driver answered). A
// record of no bus answers ERROR_SUCCESS.
DWORD DeviceQueryError(const CYDEV& record);

// Whether the record's camera is lost: already marked, or its device gone
// now (then marked, with a log line naming `exportName`).
bool CameraLost(CYDEV& record, const char* exportName);

// CameraLost, but the device is asked at most every LOST_LOOK_MS of the
// library's clock: for the polls of a waiting read.
bool CameraLostByNow(CYDEV& record, const char* exportName);
constexpr double LOST_LOOK_MS = 100;
