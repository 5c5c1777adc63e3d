#include "cameras/cooled/ZRVK58.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 255, -1, 16, 14304, 10748, true, 3.76, 53.78304,
    40.41248, 50, 0, -1, true, {0, 0, 14304, 10748}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK58::ZRVK58() {
    cooled::Construct(*this, SHAPE);
}
