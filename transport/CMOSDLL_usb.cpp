// The USB frame parser of the stream reader: a frame is the run of transfers
// that ends with a transfer whose tail starts with the format's pattern.
#include <algorithm>
#include <cstring>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

// Cameras whose image starts at the first byte of the run; all others put
// the pattern's length of bytes in front of it.
constexpr uint16_t IMAGE_AT_RUN_START[] = {0x5301, 0x0205, 0xC551, 0xC166, 0x2021, 0x4041, 0x4203,
                                           0x6061, 0xC601, 0xC412, 0xC414, 0x0411, 0x0433, 0x0343,
                                           0xC36A, 0xC368, 0x4043, 0xC12B, 0x0463, 0xC534, 0xC493};

bool imageAtRunStart(int32_t format, uint16_t product) {
    return (format >= 200 && format <= 400) ||
           std::find(std::begin(IMAGE_AT_RUN_START), std::end(IMAGE_AT_RUN_START), product) !=
               std::end(IMAGE_AT_RUN_START);
}

void queueFrame(CYDEV& d, int64_t frameLen) {
    if (!d.imagequeue.HasRoomForFrame(static_cast<uint32_t>(frameLen))) {
        ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|no imagequeue loser\n");
        return;
    }
    const int64_t offset = d.headerLen + (imageAtRunStart(d.frameFormat.load(), d.pid) ? 0 : d.syncLen);
    d.imagequeue.Put(d.rawData + offset, static_cast<uint32_t>(frameLen));
    ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|put image data to imagequeue");
}

}  // namespace

void QCamImageParsing(uint32_t index, const uint8_t* data, uint32_t length) {
    if (index >= MAXDEVICE || data == nullptr) return;
    CYDEV& d = cydev[index];
    const int64_t endinglen = d.endinglen;
    const int64_t syncLen = d.syncLen;
    const int64_t frameLen = d.frameLen.load();
    const int64_t total = endinglen + d.headerLen + frameLen;
    const bool sig = syncLen > 0 && syncLen <= endinglen && syncLen <= int64_t(sizeof d.syncHead) &&
                     length >= endinglen && std::memcmp(data + length - endinglen, d.syncHead, syncLen) == 0;
    int64_t raw = d.RawDataLen.load();
    if (d.resyncrequest.exchange(0) != 0 && raw > 0) {
        ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|resync: %d bytes dropped", static_cast<int>(raw));
        raw = 0;
    }
    if (sig) {
        ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|sigDetected = true the usb pack length =%d", length);
        if (raw == -1) raw = 0;
        // The byte after the pattern of a five-byte ending is the sensor temperature.
        if (endinglen == 5) d.sensortemp = data[length - 1];
    }
    if (raw >= 0) {
        if (d.rawData == nullptr || uint64_t(raw) + length > d.rawDataCapacity) {
            // Never written past the buffer: the run is lost and sync with it.
            ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|RawDataLen %d + %d exceeds the buffer of %d loser\n",
                 static_cast<int>(raw), length, static_cast<int>(d.rawDataCapacity));
            raw = -1;
        } else {
            std::memcpy(d.rawData + raw, data, length);
            raw += length;
            ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|RawDataLen = %d %d ", static_cast<int>(raw),
                 static_cast<int>(total));
        }
    }
    if (sig) {
        if (raw == total) {
            queueFrame(d, frameLen);
        } else {
            ++d.lostruns;
            if (raw > total) {
                ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|ERROR:RawDataLen %d > headerLen+frameLen+endinglen %d",
                     static_cast<int>(raw), static_cast<int>(total));
                ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|parse error loser\n");
            }
        }
        raw = 0;
    } else if (raw >= total) {
        raw = -1;
        ZLOG("ZORVEXRD|CMOSDLL|QCamImageParsing|no sigDetected loser\n");
    }
    d.RawDataLen = raw;
}
