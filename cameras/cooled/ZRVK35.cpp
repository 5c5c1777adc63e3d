#include "cameras/cooled/ZRVK35.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{"ZRVK35 CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, 2496, 2080, true, 3.45,
    8.6112, 7.176, 0, 0, 4, true, {8, 12, 2456, 2068}, {8, 2, 2456, 10}, 0, 0};

}  // namespace

ZRVK35::ZRVK35() {
    cooled::Construct(*this, SHAPE);
}
