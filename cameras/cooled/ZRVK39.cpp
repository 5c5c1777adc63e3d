#include "cameras/cooled/ZRVK39.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 64, 20000, 1, 0, -1, 8, 4096, 2048, true, 6.5, 13.3, 13.3, 0, 1, -1,
    false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK39::ZRVK39() {
    cooled::Construct(*this, SHAPE);
}
