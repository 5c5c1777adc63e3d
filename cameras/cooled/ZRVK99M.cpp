#include "cameras/cooled/ZRVK99M.h"

#include "cameras/cooled/CooledShape.h"

namespace {

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 3016, 3028, true, 3.76, 11.34016,
    11.38528, 0, 0, 1, true, {0, 60, 3008, 2952}, {0, 0, 10, 2952}, 1, 3016};

}  // namespace

ZRVK99M::ZRVK99M() {
    cooled::Construct(*this, SHAPE);
}
