// The PCIe part of the scan: one camera per channel pair of each opened card.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "sdk/CameraIdentify.h"
#include "core/Log.h"
#include "sdk/ModelFactory.h"
#include "sdk/Resource.h"
#include "sdk/ZRVBASE.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/fpga.h"

using namespace zresource;

namespace {

constexpr uint16_t PCIE_CAMERA_VENDOR = 0x6618;

// A record already holds the camera on this pair (a scan in auto-detect
// mode runs again over the same cards).
bool pairTaken(const ZRVPCIEDEVICE* card, int32_t dataChannel) {
    for (const CYDEV& d : cydev) {
        if (d.bustype.load() != ZORVEX_USBTYPE_PCIE) continue;
        const auto* camera = static_cast<const ZRVPCIEHANDLE*>(d.handle.load());
        if (camera != nullptr && camera->card == card && camera->data_ch == dataChannel) return true;
    }
    return false;
}

// Answers false when the table is full.
bool addPcieCamera(ZRVPCIEDEVICE* card, int32_t dataChannel) {
    auto* camera = new (std::nothrow) ZRVPCIEHANDLE;
    if (camera == nullptr) return true;
    camera->data_ch = dataChannel;
    camera->ctrl_ch = dataChannel + 1;
    camera->card = card;
    WriteCameraRegister1Sequence(camera);
    InitCameraRegisters(camera);
    ZLOG("ZORVEX|ZORVEX|CheckPCIECamara|START");
    uint16_t vid = 0, pid = 0;
    if (GetCameraVIDPID(camera, &vid, &pid) != 0 || vid != PCIE_CAMERA_VENDOR) {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|CheckPCIECamara ERROR");
        delete camera;
        return true;
    }
    const uint32_t index = FirstFreeRecord();
    if (index == NO_RECORD) {
        delete camera;
        return false;
    }
    CYDEV& d = cydev[index];
    d.vid = vid;
    d.pid = pid;
    camera->fifo = new (std::nothrow) PCIEFrameFifo;
    d.handle = camera;
    ZLOG("ZORVEX|ZORVEX|ScanZORVEXInside|Call InitZORVEXClass  #2");
    if (camera->fifo == nullptr || InitZORVEXClass(static_cast<uint32_t>(vid) << 16 | pid, index) != 0) {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|InitZORVEXClass ERROR");
        delete camera;
        delete d.qcam.exchange(nullptr);
        ResetDeviceRecord(index);
        return true;
    }
    d.pciecard = card;
    d.qcam->usbtype = ZORVEX_USBTYPE_PCIE;
    d.ioType = ZORVEX_USBTYPE_PCIE;
    d.bustype = ZORVEX_USBTYPE_PCIE;
    GetIdFromPCIECam(camera, d.id);
    RecountCameras();
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|nid =\t%d", index);
    return true;
}

bool usesCard(const CYDEV& d, const ZRVPCIEDEVICE* card) {
    if (d.bustype.load() != ZORVEX_USBTYPE_PCIE) return false;
    const auto* camera = static_cast<const ZRVPCIEHANDLE*>(d.handle.load());
    return d.pciecard.load() == card || (camera != nullptr && camera->card == card);
}

bool cardInUse(const ZRVPCIEDEVICE* card) {
    return std::any_of(std::begin(cydev), std::end(cydev), [card](const CYDEV& d) { return usesCard(d, card); });
}

// Releases the closed cameras of a card pulled out; an open one stays until
// its caller closes it. False when a release left objects that use the card.
bool releaseClosedCameras(const ZRVPCIEDEVICE* card) {
    bool released = true;
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (!usesCard(cydev[i], card) || cydev[i].isopen.load() != 0) continue;
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|camera %d is gone with its card, its record is released", static_cast<int>(i));
        if (!ReleaseRecord(i, "ScanZORVEX", false)) released = false;
    }
    return released;
}

// A card pulled out gives its place to the card listed there now, once none
// of its cameras is held and the listing has as many cards as before (so
// that each place is still the same card's): a card plugged in again is
// found and its cameras open, with no release of the library between.
void replaceGoneCards() {
    bool dropped = false;
    for (uint32_t c = 0; c < pciecardcount; ++c) {
        ZRVPCIEDEVICE* card = pciecards[c];
        if (card == nullptr || !fpga_gone(card->fpga)) continue;
        if (!releaseClosedCameras(card) || cardInUse(card)) continue;
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|PCIE card %d is gone", static_cast<int>(c));
        delete card;
        pciecards[c] = nullptr;
        dropped = true;
    }
    RecountCameras();
    if (!dropped) return;
    fpga_info now{};
    if (fpga_list(&now) != 0 || now.num_fpgas != pcieinfo.num_fpgas) return;
    for (uint32_t c = 0; c < pciecardcount; ++c) {
        if (pciecards[c] != nullptr) continue;
        auto* card = new (std::nothrow) ZRVPCIEDEVICE;
        if (card == nullptr || card->Open(now.id[c]) == nullptr) {
            ZLOG("ZORVEX|ZORVEX|ScanZORVEX|PCIE ERROR:open pcie card failur index=%d", static_cast<int>(c));
            delete card;
            continue;
        }
        pcieinfo.id[c] = now.id[c];
        pcieinfo.channels[c] = now.channels[c];
        std::memcpy(pcieinfo.name[c], now.name[c], sizeof pcieinfo.name[c]);
        pcieinfo.vid[c] = now.vid[c];
        pcieinfo.did[c] = now.did[c];
        pciecards[c] = card;
    }
}

}  // namespace

void ScanZORVEXPCIE() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    replaceGoneCards();
    for (uint32_t c = 0; c < pciecardcount; ++c) {
        ZRVPCIEDEVICE* card = pciecards[c];
        const int32_t channels = pcieinfo.channels[c];
        if (card == nullptr || channels <= 1) continue;
        for (int32_t j = 1; j < channels; j += 2) {
            if (pairTaken(card, j)) continue;
            if (!addPcieCamera(card, j)) {
                ZLOG("ZORVEX|ZORVEX|ScanZORVEX|scan pcie camera numdev = %d", numdev.load());
                return;
            }
        }
    }
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|scan pcie camera numdev = %d", numdev.load());
}
