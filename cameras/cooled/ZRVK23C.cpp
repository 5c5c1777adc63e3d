#include "cameras/cooled/ZRVK23C.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 6280, 4210, true, 3.76, 23.6128, 15.8296,
    0, 0, 4, true, {24, 0, 6252, 4176}, {0, 0, 10, 4176}, 0, 0};

}  // namespace

ZRVK23C::ZRVK23C() {
    cooled::Construct(*this, SHAPE);
}
