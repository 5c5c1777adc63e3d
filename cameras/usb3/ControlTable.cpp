#include "cameras/usb3/ControlTable.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "sdk/ZRVBASE.h"

ControlTable::ControlTable(std::vector<Offered> offered, std::vector<Range> ranges, Models models,
                           const char* unknownOffer, const char* unknownRange)
    : offered_(std::move(offered)),
      ranges_(std::move(ranges)),
      models_(std::move(models)),
      unknownOffer_(unknownOffer),
      unknownRange_(unknownRange) {}

bool ControlTable::isColour(int32_t type) const {
    return std::find(models_.colour.begin(), models_.colour.end(), type) != models_.colour.end();
}

bool ControlTable::isCooled(int32_t type) const {
    return std::find(models_.cooled.begin(), models_.cooled.end(), type) != models_.cooled.end();
}

uint32_t ControlTable::Availability(const ZRVBASE& camera, uint32_t control) const {
    const auto it = std::find_if(offered_.begin(), offered_.end(), [&](const Offered& o) { return o.control == control; });
    if (it == offered_.end()) {
        ZLOG("%s", unknownOffer_);
        return ZORVEX_ERROR;
    }
    switch (it->offer) {
        case Offer::All: return 0;
        case Offer::Colour: return isColour(camera.camtype) ? 0 : ZORVEX_ERROR;
        case Offer::Cooled: return isCooled(camera.camtype) ? 0 : ZORVEX_ERROR;
        case Offer::ColourBayer: return isColour(camera.camtype) ? camera.bayerpattern : ZORVEX_ERROR;
        case Offer::Bayer: return camera.bayerpattern;
    }
    return ZORVEX_ERROR;
}

uint32_t ControlTable::Limits(uint32_t control, double* min, double* max, double* step) const {
    const auto it = std::find_if(ranges_.begin(), ranges_.end(), [&](const Range& r) { return r.control == control; });
    if (it == ranges_.end()) {
        ZLOG("%s", unknownRange_);
        return ZORVEX_ERROR;
    }
    if (min != nullptr) *min = it->min;
    if (max != nullptr) *max = it->max;
    if (step != nullptr) *step = it->step;
    return 0;
}
