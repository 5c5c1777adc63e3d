// A camera model's controls as data: which controls it offers (to every
// model of the class, or only to its colour or cooled models) and the range
// of each. The sensor bases answer IsChipHasFunction and
// GetControlMinMaxStepValue from one of these.
//
// The rows live in the table itself, never on the heap. The tables are
// function-local statics, mostly built after the library's exit step was
// registered, so their destructors would run before it ends the reads that
// look controls up; a trivially destructible static is never torn down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class ZRVBASE;

class ControlTable {
public:
    enum class Offer : uint8_t {
        All,          // 0 for every model
        Colour,       // 0 for the colour models
        Cooled,       // 0 for the cooled models
        ColourBayer,  // the Bayer code for the colour models
        Bayer,        // the Bayer code for every model
    };
    struct Offered {
        uint32_t control;
        Offer offer;
    };
    struct Range {
        uint32_t control;
        double min;
        double max;
        double step;
    };
    struct Models {
        std::vector<int32_t> colour;  // camera type codes
        std::vector<int32_t> cooled;
    };

    // A table lists a control once, so it has a row per control id at most.
    static constexpr size_t MAX_ROWS = 64;
    static constexpr size_t MAX_MODELS = 16;

    // The two log lines answer an id outside the tables. Rows past the
    // capacity are left out (and logged).
    ControlTable(const std::vector<Offered>& offered, const std::vector<Range>& ranges, const Models& models,
                 const char* unknownOffer, const char* unknownRange);

    // 0 when offered (the Bayer code for ColourBayer), else 0xFFFFFFFF.
    uint32_t Availability(const ZRVBASE& camera, uint32_t control) const;
    // False for a class whose availability only its models answer.
    bool HasOffers() const { return offered_.count != 0; }
    // 0 with the limits written, or 0xFFFFFFFF with the outputs untouched.
    uint32_t Limits(uint32_t control, double* min, double* max, double* step) const;

private:
    template <typename T, size_t N>
    struct Rows {
        std::array<T, N> row{};
        size_t count = 0;
        const T* begin() const { return row.data(); }
        const T* end() const { return row.data() + count; }
    };
    template <typename T, size_t N>
    static Rows<T, N> keep(const std::vector<T>& from);

    Rows<Offered, MAX_ROWS> offered_;
    Rows<Range, MAX_ROWS> ranges_;
    Rows<int32_t, MAX_MODELS> colour_, cooled_;
    const char* unknownOffer_;
    const char* unknownRange_;
};

static_assert(std::is_trivially_destructible_v<ControlTable>, "a static table must outlive the reads at exit");
