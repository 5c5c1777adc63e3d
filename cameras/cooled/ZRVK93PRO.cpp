#include "cameras/cooled/ZRVK93PRO.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{"ZRVK93PRO CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, 4096, 4118, true,
    9.0, 36.864, 37.062, 0, 0, 4, true, {0, 0, 4096, 4118}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK93PRO::ZRVK93PRO() {
    cooled::Construct(*this, SHAPE);
}
