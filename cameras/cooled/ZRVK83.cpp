#include "cameras/cooled/ZRVK83.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x82, 64, 20000, 1, 0, -1, 8, 7936, 6134, true, 10.0, 60.0, 60.0, 0, 1,
    -1, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK83::ZRVK83() {
    cooled::Construct(*this, SHAPE);
}
