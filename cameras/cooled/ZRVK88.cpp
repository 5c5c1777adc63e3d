#include "cameras/cooled/ZRVK88.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 6512, 4870, true, 3.45, 22.4664, 16.8015,
    0, 0, 4, true, {0, 0, 6512, 4870}, {0, 0, 10, 4870}, 0, 6512};

}  // namespace

ZRVK88::ZRVK88() {
    cooled::Construct(*this, SHAPE);
}
