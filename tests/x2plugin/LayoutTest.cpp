// The two dialog layouts provide exactly the widgets and events the adapter
// addresses.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "x2plugin/DialogWidgets.h"

namespace {

struct Layout {
    std::string root;              // the dialog itself
    std::set<std::string> widgets;  // the widgets inside it
    std::set<std::string> events;
    std::string text;
};

Layout readLayout(const std::string& file) {
    std::ifstream in(std::string(ZORVEX_LIBRARY_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file << " is not beside the library";
    std::stringstream content;
    content << in.rdbuf();
    Layout layout;
    layout.text = content.str();
    const std::regex widget(R"re(<widget class="[^"]*" name="([^"]*)")re");
    for (auto it = std::sregex_iterator(layout.text.begin(), layout.text.end(), widget); it != std::sregex_iterator();
         ++it) {
        if (layout.root.empty()) {
            layout.root = (*it)[1];
        } else {
            EXPECT_TRUE(layout.widgets.insert((*it)[1]).second) << "widget named twice: " << (*it)[1];
        }
    }
    const std::regex slot(R"re(<slot>([A-Za-z0-9_]+)\(\)</slot>)re");
    for (auto it = std::sregex_iterator(layout.text.begin(), layout.text.end(), slot); it != std::sregex_iterator();
         ++it) {
        layout.events.insert((*it)[1]);
    }
    return layout;
}

TEST(Layout, SettingsDialogHasTheAdaptersWidgetsAndEvents) {
    const Layout layout = readLayout(x2::ui::SETTINGS_LAYOUT);
    std::set<std::string> expected(std::begin(x2::ui::SETTINGS_WIDGETS), std::end(x2::ui::SETTINGS_WIDGETS));
    // A button's click arrives as on_<button>_clicked.
    const std::regex click("on_(.+)_clicked");
    for (const char* event : x2::ui::SETTINGS_EVENTS) {
        std::cmatch button;
        if (std::regex_match(event, button, click)) expected.insert(button[1]);
    }
    EXPECT_EQ(layout.widgets, expected);
    EXPECT_EQ(layout.events,
              std::set<std::string>(std::begin(x2::ui::SETTINGS_EVENTS), std::end(x2::ui::SETTINGS_EVENTS)));
    EXPECT_NE(layout.text.find("<property name=\"columnCount\">\n    <number>2</number>"), std::string::npos);
}

TEST(Layout, PixelDialogHasItsTwoSpinBoxes) {
    const Layout layout = readLayout(x2::ui::ADD_PIXEL_LAYOUT);
    EXPECT_EQ(layout.widgets,
              std::set<std::string>(std::begin(x2::ui::ADD_PIXEL_WIDGETS), std::end(x2::ui::ADD_PIXEL_WIDGETS)));
    EXPECT_TRUE(layout.events.empty());
}

}  // namespace
