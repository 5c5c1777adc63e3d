// For the older CCD cameras built on the base camera rather than the family
// base: their cancel and filter-wheel slots answer as the base camera's do.
#pragma once

#include "sdk/ZRVBASE.h"

template <class Camera>
class WithBaseAccessories : public Camera {
public:
    using Camera::Camera;
    uint32_t CancelExposing(void* handle) override { return ZRVBASE::CancelExposing(handle); }
    uint32_t CancelExposingAndReadout(void* handle) override { return ZRVBASE::CancelExposingAndReadout(handle); }
    uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length) override {
        return ZRVBASE::SendOrder2CFW(handle, order, length);
    }
    uint32_t GetCFWStatus(void* handle, char* status) override { return ZRVBASE::GetCFWStatus(handle, status); }
    uint32_t GetCFWSlotsNum(void* handle) override { return ZRVBASE::GetCFWSlotsNum(handle); }
    uint32_t IsCFWPlugged(void* handle) override { return ZRVBASE::IsCFWPlugged(handle); }
};
