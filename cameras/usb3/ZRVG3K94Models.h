// The models on ZRVG3K94BASE; the base tells them apart by type code
// (4039 colour, 4038 mono).
#pragma once

#include "cameras/usb3/ZRVG3K94BASE.h"

class ZRVK94C : public ZRVG3K94BASE {};
class ZRVK94M : public ZRVG3K94BASE {};
