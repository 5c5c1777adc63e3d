#include "cameras/cooled/ZRVK36.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 64, 200, 1, 0, -1, 8, 2112, 2048, true, 14.01, 60.0, 60.0, 0, 1, -1,
    false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK36::ZRVK36() {
    cooled::Construct(*this, SHAPE);
}
