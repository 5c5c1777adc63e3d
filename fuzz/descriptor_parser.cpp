// The descriptor parser over any table a device might report: the first
// byte chooses BOS, configuration (USB 3 with companions, or USB 2), or
// string descriptor; the rest is the table.
#include <vector>

#include "FuzzRecord.h"
#include "transport/cyapi/CyDescriptorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> table(data + 1, data + size);
    switch (data[0] % 4) {
        case 0: {
            CyBosCapabilities capabilities;
            ParseBosDescriptor(table, &capabilities);
            break;
        }
        case 1:
        case 2: {
            CyUsbConfiguration configuration;
            if (ParseConfigurationDescriptor(table, data[0] % 4 == 1, INVALID_HANDLE_VALUE, &configuration)) {
                fuzz::check(configuration.interfaces.size() <= 255, "more than 255 interfaces");
            }
            break;
        }
        default: Utf8FromStringDescriptor(table);
    }
    return 0;
}
