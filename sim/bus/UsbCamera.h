// A generic camera as a USB function: vendor and product id, a table of
// vendor IN answers, a record of the newest vendor OUT requests and bulk OUT
// data, and IN endpoints by address. Camera families derive from it or install
// handlers for the requests whose answers depend on the camera's state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "sim/bus/KeptRecord.h"
#include "sim/bus/UsbDescriptors.h"
#include "sim/bus/UsbFunction.h"

namespace sim {

class UsbCamera : public UsbFunction {
public:
    // Firmware download: only a boot loader answers it, a running camera stalls.
    static constexpr uint8_t kFirmwareRequest = 0xA0;
    // The serial block: vendor IN 0xCA, wValue 16, wIndex 16, 16 bytes.
    static constexpr uint8_t kSerialRequest = 0xCA;
    static constexpr uint16_t kSerialValue = 16;
    static constexpr uint16_t kSerialIndex = 16;
    static constexpr size_t kSerialLength = 16;

    UsbCamera(uint16_t vendorId, uint16_t productId);

    uint16_t vendorId() const { return vendorId_; }
    uint16_t productId() const { return productId_; }

    // The answer to vendor IN (request, wValue, wIndex); unset ones answer
    // zeros. A longer answer is cut to wLength, a shorter one zero-filled.
    void setVendorAnswer(uint8_t request, uint16_t value, uint16_t index, std::vector<uint8_t> bytes);
    // Answers every vendor request (IN and OUT) of the code in place of the
    // table and the firmware stall; OUT requests are recorded all the same.
    using VendorHandler = std::function<ControlResult(const SetupPacket& setup, uint8_t* data)>;
    void setVendorHandler(uint8_t request, VendorHandler handler);

    // Serial block (kSerialLength bytes, zero-filled), answered by the serial request.
    void setSerial(std::vector<uint8_t> serial);
    std::vector<uint8_t> serial() const;

    struct OutRequest {
        uint8_t request;
        uint16_t value;
        uint16_t index;
        std::vector<uint8_t> data;
    };
    // The vendor OUT requests received from the `from`-th (0: the first) on,
    // in order, of the newest kOutRequestsKept (a read that lacks some says so).
    std::vector<OutRequest> outRequests(size_t from = 0) const;
    // Every vendor OUT request received, those no longer kept too.
    size_t outRequestCount() const;
    // The newest kBulkOutKept bytes written to a bulk OUT endpoint, concatenated.
    std::vector<uint8_t> bulkOutData(uint8_t endpoint) const;
    static constexpr size_t kOutRequestsKept = KeptRecord<OutRequest>::kKept;
    static constexpr size_t kBulkOutKept = 256 * 1024;

    // The endpoint at the address, created on first use.
    InEndpoint& addInEndpoint(uint8_t address);

    // The standard descriptors (GET_DESCRIPTOR answers), given the camera's
    // ids; every IN endpoint they list is added. Without them standard
    // requests stall.
    void setDescriptors(UsbDescriptors descriptors);
    // Turns a descriptor table error on (Corruption::None: off again).
    void corruptDescriptors(UsbDescriptors::Corruption corruption);
    // Null when none were set.
    std::shared_ptr<const UsbDescriptors> descriptors() const;

    ControlResult control(const SetupPacket& setup, uint8_t* data) override;
    bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) override;
    InEndpoint* inEndpoint(uint8_t address) override;

protected:
    // Standard requests: GET_DESCRIPTOR from the descriptors, if set.
    virtual ControlResult standardRequest(const SetupPacket& setup, uint8_t* data);
    // Vendor requests without a handler: the table, the OUT record, the
    // firmware stall.
    virtual ControlResult vendorRequest(const SetupPacket& setup, uint8_t* data);

private:
    using Key = std::tuple<uint8_t, uint16_t, uint16_t>;

    const uint16_t vendorId_;
    const uint16_t productId_;
    mutable std::mutex mutex_;
    std::map<Key, std::vector<uint8_t>> answers_;
    std::map<uint8_t, std::shared_ptr<const VendorHandler>> handlers_;
    std::vector<uint8_t> serial_;
    KeptRecord<OutRequest> outRequests_{"a camera's vendor OUT requests", kOutRequestsKept};
    std::map<uint8_t, KeptRecord<uint8_t>> bulkOut_;
    std::map<uint8_t, std::unique_ptr<InEndpoint>> inEndpoints_;
    std::shared_ptr<const UsbDescriptors> descriptors_;
};

}  // namespace sim
