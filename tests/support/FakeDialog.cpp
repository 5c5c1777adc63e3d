#include "tests/support/FakeDialog.h"

#include <gtest/gtest.h>

#include "x2plugin/host/HostCodes.h"

namespace test {
namespace {

std::string name(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void FakeExchange::setText(const char* widget, const char* text) { widgets[name(widget)].text = name(text); }

void FakeExchange::setEnabled(const char* widget, const bool& enabled) { widgets[name(widget)].enabled = enabled; }

// Like a list box: an index outside the entries is not taken.
void FakeExchange::setCurrentIndex(const char* widget, const int& index) {
    FakeWidget& w = widgets[name(widget)];
    if (index >= -1 && index < int(w.items.size())) w.currentIndex = index;
}

int FakeExchange::currentIndex(const char* widget) { return widgets[name(widget)].currentIndex; }

void FakeExchange::setChecked(const char* widget, const int& state) { widgets[name(widget)].checked = state; }

int FakeExchange::checked(const char* widget) { return widgets[name(widget)].checked; }

// The first entry of a list becomes the current one.
void FakeExchange::appendItem(const char* widget, const char* text) {
    FakeWidget& w = widgets[name(widget)];
    w.items.push_back(name(text));
    if (w.currentIndex < 0) w.currentIndex = 0;
}

void FakeExchange::setTableCell(const char* widget, const int& row, const int& column, const char* text) {
    FakeWidget& w = widgets[name(widget)];
    if (row < 0 || row >= int(w.rows.size()) || column < 0 || column >= 2) {
        ADD_FAILURE() << "cell " << row << "," << column << " outside the table";
        return;
    }
    w.rows[size_t(row)][size_t(column)] = name(text);
}

void FakeExchange::currentRow(const char* widget, int& row) { row = widgets[name(widget)].currentRow; }

void FakeExchange::removeRow(const char* widget, const int& row) {
    FakeWidget& w = widgets[name(widget)];
    if (row >= 0 && row < int(w.rows.size())) w.rows.erase(w.rows.begin() + row);
}

// A table's "rowCount" is its number of rows.
void FakeExchange::setIntProperty(const char* widget, const char* property, const int& value) {
    FakeWidget& w = widgets[name(widget)];
    if (name(property) == "rowCount") {
        w.rows.resize(size_t(std::max(value, 0)), std::vector<std::string>(2));
        return;
    }
    w.ints[name(property)] = value;
}

void FakeExchange::intProperty(const char* widget, const char* property, int& value) {
    FakeWidget& w = widgets[name(widget)];
    value = name(property) == "rowCount" ? int(w.rows.size()) : w.ints[name(property)];
}

FakeDialogService::Step FakeDialogService::fire(const std::string& event) {
    return [event](FakeExchange& widgets, x2::X2GUIEventInterface& plugin) { plugin.uiEvent(&widgets, event.c_str()); };
}

int FakeDialogService::loadLayout(const char* fileName, const int& deviceKind, const int& instanceIndex) {
    loadedFile = name(fileName);
    loadedKind = deviceKind;
    loadedInstance = instanceIndex;
    return loadResult;
}

int FakeDialogService::exec(bool& pressedOK) {
    ++runs;
    for (const Step& step : whileRunning) {
        if (events == nullptr) {
            ADD_FAILURE() << "the plug-in gave no event view";
            break;
        }
        step(widgets, *events);
    }
    pressedOK = pressOK && execResult == 0;
    return execResult;
}

FakeFacade::~FakeFacade() { m_record.deleted.push_back("Facade"); }

FakeDialogService& FakeFacade::addDialog() {
    dialogs.push_back(std::make_unique<FakeDialogService>());
    return *dialogs.back();
}

int FakeFacade::dialogService(int request, x2::X2GUIEventInterface* events, x2::ModalDialogService** service) {
    if (service == nullptr) return -1;
    if (request == x2::DIALOG_SERVICE_RELEASE) {
        ++releases;
        bool known = false;
        for (const auto& dialog : dialogs) known = known || dialog.get() == *service;
        if (!known || events != nullptr) ++badReleases;
        *service = nullptr;
        return 0;
    }
    ++requests;
    const bool none = answer == ServiceAnswer::None || (answer == ServiceAnswer::NoneThenService && requests == 1);
    if (none || m_next >= dialogs.size()) return 0;
    FakeDialogService* dialog = dialogs[m_next++].get();
    dialog->events = events;
    *service = dialog;
    ++handedOut;
    return 0;
}

}  // namespace test
