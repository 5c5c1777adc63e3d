// The model factory: turns a camera type code into the camera object of its
// model class, writes the model's id prefix into the record, marks the
// object, checks the camera's firmware date where the model needs it, and
// sizes the record's frame queue for the model's image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class ZRVBASE;

enum class FirmwareCheck : uint8_t { None, A, B };  // CheckDriverVersion, CheckDriverVersionB

struct FirmwareDate {
    FirmwareCheck check = FirmwareCheck::None;
    uint8_t year = 0, month = 0, day = 0;
};

constexpr uint8_t MARK_FX3 = 1;     // ZRVBASE::isfx3 := 1
constexpr uint8_t MARK_NO_USB = 2;  // ZRVCAM::usbtype := 0 (no USB transport of its own)

constexpr int8_t ANY_COLOUR = -1;  // PCIe rows: whatever the camera's colour flag

using ModelCreator = ZRVBASE* (*)();

// One model: a type code (for PCIe cameras, vendor id << 16 | product id and
// the camera's colour flag) and what the factory does for it. `create` is
// null while the class is not part of the build; the factory then drops
// the camera like one of an unknown type.
struct ModelRow {
    uint32_t type;
    int8_t colour;
    const char* className;
    ModelCreator create;
    const char* prefix;
    FirmwareDate firmware;
    uint8_t marks;
};

// What a row names in `create` once its class is built, e.g. build<ZRVK28C>.
template <class Model>
ZRVBASE* build() {
    return new Model;
}

// Every row of the table.
const ModelRow* ModelTable(size_t* count);
// The row for the type (and, for PCIe types, the colour flag); null when
// the type is unknown.
const ModelRow* FindModelRow(uint32_t type, uint8_t colourFlag);

// 0, or 0xFFFFFFFF for an unknown type or a class not built, an object that
// could not be made, or a frame queue that could not be set up.
int32_t InitZORVEXClass(uint32_t type, uint32_t index);

// Test seam, for test programs only (nothing outside the library's own
// objects can reach it): the factory builds `create()` for `type` in place
// of the table's class. A type in the table keeps its row's prefix, check
// and marks; another type gets `prefix` and neither. A null `create` drops
// the registration.
void RegisterTestModelClass(uint32_t type, std::function<ZRVBASE*()> create, const char* prefix = "ZRVTEST-");
