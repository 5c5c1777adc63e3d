// The services the host hands to the plug-in, and the objects its dialog
// service gives out. Each class lists its operations in the host's slot
// order; slots the adapter never calls keep their position as `unusedN`
// (N = the slot number) so that the slots it does call keep theirs.
#pragma once

namespace x2 {

class X2GUIEventInterface;

// Text handed back to the host.
class HostString {
public:
    virtual ~HostString() = default;
    virtual void setText(const char* text) = 0;
};

// The host's serial port; the camera never uses it.
class SerX {
public:
    virtual ~SerX() = default;
};

class Logger {
public:
    virtual ~Logger() = default;
};

class TickCountInterface {
public:
    virtual ~TickCountInterface() = default;
};

// Serialises the host's calls into the plug-in. Not recursive.
class Mutex {
public:
    virtual ~Mutex() = default;
    virtual int lock() = 0;
    virtual int unlock() = 0;
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(const int& milliseconds) = 0;
};

// The host's settings store: keys grouped in sections.
class BasicIniUtil {
public:
    virtual ~BasicIniUtil() = default;
    virtual int readInt(const char* section, const char* key, const int& defaultValue) = 0;
    virtual int writeInt(const char* section, const char* key, const int& value) = 0;
    virtual void unused3() {}
    virtual void unused4() {}
    // Copies at most size - 1 characters and a terminating zero into dest.
    virtual int readString(const char* section, const char* key, const char* defaultValue, char* dest,
                           int size) = 0;
    virtual int writeString(const char* section, const char* key, const char* value) = 0;
};

// One modal dialog's widgets, addressed by name.
class DialogExchange {
public:
    virtual ~DialogExchange() = default;
    virtual void setText(const char* widget, const char* text) = 0;
    virtual void unused2() {}
    virtual void setEnabled(const char* widget, const bool& enabled) = 0;
    virtual void unused4() {}
    virtual void setCurrentIndex(const char* widget, const int& index) = 0;
    virtual int currentIndex(const char* widget) = 0;
    // Check state: 1 checked, 0 not.
    virtual void setChecked(const char* widget, const int& state) = 0;
    virtual int checked(const char* widget) = 0;
    virtual void appendItem(const char* widget, const char* text) = 0;
    virtual void setTableCell(const char* widget, const int& row, const int& column, const char* text) = 0;
    virtual void unused11() {}
    virtual void currentRow(const char* widget, int& row) = 0;
    virtual void unused13() {}
    virtual void removeRow(const char* widget, const int& row) = 0;
    virtual void unused15() {}
    virtual void unused16() {}
    virtual void unused17() {}
    virtual void unused18() {}
    virtual void unused19() {}
    virtual void setIntProperty(const char* widget, const char* property, const int& value) = 0;
    virtual void intProperty(const char* widget, const char* property, int& value) = 0;
};

// Loads a layout file and runs it as a modal dialog.
class ModalDialogService {
public:
    virtual ~ModalDialogService() = default;
    virtual int loadLayout(const char* fileName, const int& deviceKind, const int& instanceIndex) = 0;
    virtual DialogExchange* exchange() = 0;  // null when there is none
    virtual int exec(bool& pressedOK) = 0;
};

// The host's facade; the plug-in uses only its dialog service.
class TheSkyXFacadeForDrivers {
public:
    virtual ~TheSkyXFacadeForDrivers() = default;
    virtual void unused1() {}
    virtual void unused2() {}
    virtual void unused3() {}
    virtual void unused4() {}
    virtual void unused5() {}
    virtual void unused6() {}
    virtual void unused7() {}
    virtual void unused8() {}
    virtual void unused9() {}
    virtual void unused10() {}
    virtual void unused11() {}
    virtual void unused12() {}
    virtual void unused13() {}
    virtual void unused14() {}
    virtual void unused15() {}
    virtual void unused16() {}
    virtual void unused17() {}
    virtual void unused18() {}
    // DIALOG_SERVICE_GET with the plug-in's event view hands out a service in
    // *service; DIALOG_SERVICE_RELEASE with null and the same pointer gives
    // it back. 0 is success.
    virtual int dialogService(int request, X2GUIEventInterface* events, ModalDialogService** service) = 0;
};

}  // namespace x2
