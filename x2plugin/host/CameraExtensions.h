// The optional interfaces a camera plug-in offers through queryAbstraction,
// each in the host's slot order.
#pragma once

#include "x2plugin/host/HostServices.h"

namespace x2 {

class ModalSettingsDialogInterface {
public:
    virtual ~ModalSettingsDialogInterface() = default;
    virtual int initModalSettingsDialog() = 0;
    virtual int execModalSettingsDialog() = 0;
};

// The host delivers the events of a running dialog here. The host never
// deletes through this view, so its table has no destructor.
class X2GUIEventInterface {
public:
    virtual void uiEvent(DialogExchange* exchange, const char* event) = 0;

protected:
    ~X2GUIEventInterface() = default;
};

class SubframeInterface {
public:
    virtual ~SubframeInterface() = default;
    // Binned pixels.
    virtual int CCSetBinnedSubFrame3(int cameraIndex, int ccd, int left, int top, int width, int height) = 0;
};

class NoShutterInterface {
public:
    virtual ~NoShutterInterface() = default;
    virtual int hasNoShutter(int cameraIndex, int ccd, bool& noShutter) = 0;
};

class PixelSizeInterface {
public:
    virtual ~PixelSizeInterface() = default;
    virtual int PixelSize1x1InMicrons(int cameraIndex, int ccd, double& width, double& height) = 0;
};

class FilterWheelMoveToInterface {
public:
    virtual ~FilterWheelMoveToInterface() = default;
    virtual int filterCount(int& count) = 0;
    virtual int startFilterWheelMoveTo(int position) = 0;
    virtual int isCompleteFilterWheelMoveTo(bool& complete) = 0;
    virtual int endFilterWheelMoveTo() = 0;
    virtual int abortFilterWheelMoveTo() = 0;
    virtual int filterWheelSlot6() = 0;   // answers 0
    virtual void filterWheelSlot7() = 0;  // does nothing
};

class ExtendedCameraInterface {
public:
    virtual ~ExtendedCameraInterface() = default;
    virtual int CCGetExtendedValueCount(int cameraIndex, int ccd, int& count) = 0;
    virtual int CCGetExtendedValueName(int cameraIndex, int ccd, int index, HostString& name) = 0;
    virtual int CCStartExposureAdditionalArgInterface(int cameraIndex, int ccd, double seconds, int pictureType,
                                                      int antiBlooming, bool leaveShutter, int extendedIndex) = 0;
};

// Extra FITS header keys; this table's destructor is its last slot.
class AddFITSKeyInterface {
public:
    virtual int countOfIntegerFields(int& count) = 0;
    virtual int valueForIntegerField(int index, HostString& key, HostString& comment, int& value) = 0;
    virtual int countOfDoubleFields(int& count) = 0;
    virtual int valueForDoubleField(int index, HostString& key, HostString& comment, double& value) = 0;
    virtual int countOfStringFields(int& count) = 0;
    virtual int valueForStringField(int index, HostString& key, HostString& comment, HostString& value) = 0;
    virtual ~AddFITSKeyInterface() = default;
};

}  // namespace x2
