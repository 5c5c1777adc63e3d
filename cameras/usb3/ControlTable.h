// A camera model's controls as data: which controls it offers (to every
// model of the class, or only to its colour or cooled models) and the range
// of each. The sensor bases answer IsChipHasFunction and
// GetControlMinMaxStepValue from one of these.
#pragma once

#include <cstdint>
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

    // The two log lines answer an id outside the tables.
    ControlTable(std::vector<Offered> offered, std::vector<Range> ranges, Models models, const char* unknownOffer,
                 const char* unknownRange);

    // 0 when offered (the Bayer code for ColourBayer), else 0xFFFFFFFF.
    uint32_t Availability(const ZRVBASE& camera, uint32_t control) const;
    // False for a class whose availability only its models answer.
    bool HasOffers() const { return !offered_.empty(); }
    // 0 with the limits written, or 0xFFFFFFFF with the outputs untouched.
    uint32_t Limits(uint32_t control, double* min, double* max, double* step) const;

private:
    bool isColour(int32_t type) const;
    bool isCooled(int32_t type) const;

    std::vector<Offered> offered_;
    std::vector<Range> ranges_;
    Models models_;
    const char* unknownOffer_;
    const char* unknownRange_;
};
