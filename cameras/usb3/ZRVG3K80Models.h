// The two models on ZRVG3K80BASE. They differ only in their type code (set
// by the factory), which the base's control table reads: 4007 colour
// (Bayer code 1), 4008 mono.
#pragma once

#include "cameras/usb3/ZRVG3K80BASE.h"

class ZRVG3K80C : public ZRVG3K80BASE {};
class ZRVG3K80M : public ZRVG3K80BASE {};
