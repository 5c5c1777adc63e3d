#include "cameras/cooled/ZRVK32PRO.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{"ZRVK32PRO CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, 4096, 2048, true,
    11.0, 45.056, 22.528, 0, 0, 4, true, {0, 0, 4096, 2048}, {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK32PRO::ZRVK32PRO() {
    cooled::Construct(*this, SHAPE);
}
