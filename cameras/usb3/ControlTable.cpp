#include "cameras/usb3/ControlTable.h"

#include <algorithm>

#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace {

template <typename Rows, typename T>
bool listed(const Rows& rows, T value) {
    return std::find(rows.begin(), rows.end(), value) != rows.end();
}

}  // namespace

template <typename T, size_t N>
ControlTable::Rows<T, N> ControlTable::keep(const std::vector<T>& from) {
    Rows<T, N> rows;
    rows.count = std::min(from.size(), N);
    std::copy_n(from.begin(), rows.count, rows.row.begin());
    if (rows.count < from.size()) ZLOG("ZORVEX|ControlTable|ControlTable|%zu rows left out", from.size() - rows.count);
    return rows;
}

ControlTable::ControlTable(const std::vector<Offered>& offered, const std::vector<Range>& ranges, const Models& models,
                           const char* unknownOffer, const char* unknownRange)
    : offered_(keep<Offered, MAX_ROWS>(offered)),
      ranges_(keep<Range, MAX_ROWS>(ranges)),
      colour_(keep<int32_t, MAX_MODELS>(models.colour)),
      cooled_(keep<int32_t, MAX_MODELS>(models.cooled)),
      unknownOffer_(unknownOffer),
      unknownRange_(unknownRange) {}

uint32_t ControlTable::Availability(const ZRVBASE& camera, uint32_t control) const {
    const auto it = std::find_if(offered_.begin(), offered_.end(), [&](const Offered& o) { return o.control == control; });
    if (it == offered_.end()) {
        ZLOG("%s", unknownOffer_);
        return ZORVEX_ERROR;
    }
    switch (it->offer) {
        case Offer::All: return 0;
        case Offer::Colour: return listed(colour_, camera.camtype) ? 0 : ZORVEX_ERROR;
        case Offer::Cooled: return listed(cooled_, camera.camtype) ? 0 : ZORVEX_ERROR;
        case Offer::ColourBayer: return listed(colour_, camera.camtype) ? camera.bayerpattern : ZORVEX_ERROR;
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
