#include "cameras/cooled/ZRVK65.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{"CLASS BUILD", 0x81, 64, 20000, 1, 0, 16, 8, 4212, 2850, false, 4.63, 19.50156,
    13.1955, 0, 1, 4, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK65::ZRVK65() {
    cooled::Construct(*this, SHAPE);
    // camx and camy keep the base values until the initialisation sets them.
    camxbin = camybin = 1;
    badframenum = 0;
}
