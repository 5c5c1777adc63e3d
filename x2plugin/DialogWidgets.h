// Names shared by the adapter and its two layout files (x2plugin/ui/).
#pragma once

namespace x2 {
namespace ui {

constexpr const char* SETTINGS_LAYOUT = "ZORVEX.ui";
constexpr const char* ADD_PIXEL_LAYOUT = "x2addpixel.ui";

// Settings dialog.
constexpr const char* CAMERA_LIST = "comboBoxCamera";
constexpr const char* GAIN = "spinBoxGain";
constexpr const char* OFFSET = "spinBoxOffset";
constexpr const char* READ_MODE = "spinBoxReadMode";
constexpr const char* ROTATE = "checkBoxRotate";
constexpr const char* OFFSET_RANGE = "label";
constexpr const char* GAIN_RANGE = "label_2";
constexpr const char* TITLE = "label_3";
constexpr const char* READ_MODE_NAME = "label_4";
constexpr const char* PIXEL_TABLE = "tableWidget";

constexpr const char* ADD_ROW_EVENT = "on_pushButton_3_clicked";
constexpr const char* REMOVE_ROW_EVENT = "on_pushButton_4_clicked";
constexpr const char* TIMER_EVENT = "on_timer";

// Add-pixel dialog.
constexpr const char* PIXEL_X = "spinBox";
constexpr const char* PIXEL_Y = "spinBox_2";

// Integer properties.
constexpr const char* VALUE = "value";
constexpr const char* MINIMUM = "minimum";
constexpr const char* MAXIMUM = "maximum";
constexpr const char* ROW_COUNT = "rowCount";

// Every widget and event each layout must provide.
constexpr const char* SETTINGS_WIDGETS[] = {CAMERA_LIST,  GAIN,       OFFSET, READ_MODE,      ROTATE,
                                            OFFSET_RANGE, GAIN_RANGE, TITLE,  READ_MODE_NAME, PIXEL_TABLE};
constexpr const char* SETTINGS_EVENTS[] = {ADD_ROW_EVENT, REMOVE_ROW_EVENT, TIMER_EVENT};
constexpr const char* ADD_PIXEL_WIDGETS[] = {PIXEL_X, PIXEL_Y};

}  // namespace ui
}  // namespace x2
