// The models on ZRVG3K96COOLBASE; the base tells them apart by type code
// (4029 colour, 4028 mono).
#pragma once

#include "cameras/usb3/ZRVG3K96COOLBASE.h"

class ZRVK96C : public ZRVG3K96COOLBASE {};
class ZRVK96M : public ZRVG3K96COOLBASE {};
