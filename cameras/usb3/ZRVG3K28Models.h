// The four models on ZRVG3K28BASE. They differ only in their type code
// (set by the factory), which the base's control table reads:
// 4001 mono, 4002 colour, 4004 cooled mono, 4005 cooled colour.
#pragma once

#include "cameras/usb3/ZRVG3K28BASE.h"

class ZRVG3K28M : public ZRVG3K28BASE {};
class ZRVG3K28C : public ZRVG3K28BASE {};
class ZRVK28M : public ZRVG3K28BASE {};
class ZRVK28C : public ZRVG3K28BASE {};
