#include "cameras/cooled/ZRVK48.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 1624, 1136, true, 9.0, 14.616, 10.224, 0,
    0, 4, true, {0, 0, 1624, 1136}, {0, 0, 10, 1136}, 0, 1624};

}  // namespace

ZRVK48::ZRVK48() {
    cooled::Construct(*this, SHAPE);
}
