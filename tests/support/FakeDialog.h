// The host's dialog side: the facade that hands out dialog services, a
// dialog service that loads a layout and runs it, and the exchange object
// that models the dialog's widgets.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeHost.h"
#include "x2plugin/host/CameraExtensions.h"

namespace test {

struct FakeWidget {
    std::string text;
    bool enabled = true;
    int checked = 0;
    std::vector<std::string> items;  // list entries
    int currentIndex = -1;
    std::map<std::string, int> ints;  // integer properties ("value", "minimum", ...)
    std::vector<std::vector<std::string>> rows;  // table cells
    int currentRow = -1;
};

class FakeExchange : public x2::DialogExchange {
public:
    FakeWidget& operator[](const std::string& name) { return widgets[name]; }
    int intOf(const std::string& widget, const std::string& property) { return widgets[widget].ints[property]; }

    void setText(const char* widget, const char* text) override;
    void setEnabled(const char* widget, const bool& enabled) override;
    void setCurrentIndex(const char* widget, const int& index) override;
    int currentIndex(const char* widget) override;
    void setChecked(const char* widget, const int& state) override;
    int checked(const char* widget) override;
    void appendItem(const char* widget, const char* text) override;
    void setTableCell(const char* widget, const int& row, const int& column, const char* text) override;
    void currentRow(const char* widget, int& row) override;
    void removeRow(const char* widget, const int& row) override;
    void setIntProperty(const char* widget, const char* property, const int& value) override;
    void intProperty(const char* widget, const char* property, int& value) override;

    std::map<std::string, FakeWidget> widgets;
};

class FakeDialogService : public x2::ModalDialogService {
public:
    // One step of the user's and the host's doing while the dialog runs.
    using Step = std::function<void(FakeExchange& widgets, x2::X2GUIEventInterface& plugin)>;
    // A step that delivers `event` to the plug-in.
    static Step fire(const std::string& event);

    int loadLayout(const char* fileName, const int& deviceKind, const int& instanceIndex) override;
    x2::DialogExchange* exchange() override { return withExchange ? &widgets : nullptr; }
    int exec(bool& pressedOK) override;

    // Script.
    int loadResult = 0;
    int execResult = 0;
    bool pressOK = true;
    bool withExchange = true;
    std::vector<Step> whileRunning;

    // Record.
    std::string loadedFile;
    int loadedKind = 0;
    int loadedInstance = 0;
    int runs = 0;
    x2::X2GUIEventInterface* events = nullptr;  // the view the plug-in gave when asking for the service
    FakeExchange widgets;
};

// How the facade answers a request for a dialog service.
enum class ServiceAnswer { Service, None, NoneThenService };

class FakeFacade : public x2::TheSkyXFacadeForDrivers {
public:
    explicit FakeFacade(HostRecord& record) : m_record(record) {}
    ~FakeFacade() override;
    int dialogService(int request, x2::X2GUIEventInterface* events, x2::ModalDialogService** service) override;

    // The dialogs the host shows next, in order.
    FakeDialogService& addDialog();

    ServiceAnswer answer = ServiceAnswer::Service;
    int requests = 0;
    int handedOut = 0;
    int releases = 0;
    int badReleases = 0;  // releases of something not handed out, or with an event view
    std::vector<std::unique_ptr<FakeDialogService>> dialogs;

private:
    HostRecord& m_record;
    size_t m_next = 0;
};

}  // namespace test
