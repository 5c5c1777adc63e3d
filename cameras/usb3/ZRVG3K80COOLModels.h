// The three models on ZRVG3K80COOLBASE. They differ only in their type code
// (set by the factory), which the base reads: 4010 mono, 4011 colour (Bayer
// code 1), 4049 a small mono camera without the DDR level controls.
#pragma once

#include "cameras/usb3/ZRVG3K80COOLBASE.h"

class ZRVK80M : public ZRVG3K80COOLBASE {};
class ZRVK80C : public ZRVG3K80COOLBASE {};
class PICOCAMK50F : public ZRVG3K80COOLBASE {};
