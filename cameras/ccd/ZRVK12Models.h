// The plain monochrome older CCD cameras: one readout channel, frames that
// need only the byte swap and the leading samples dropped.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVK12 : public ZRVOLDBASE {
public:
    ZRVK12();
};

class ZRVK21 : public ZRVOLDBASE {
public:
    ZRVK21();
};

class ZRVK55 : public ZRVOLDBASE {
public:
    ZRVK55();
};

// The small camera that takes each setting at once; one packet a frame.
class VISK73P : public ZRVOLDBASE {
public:
    VISK73P();
};
