/*
 * Holds only CDRPageHome2's destructor, defaulted out of line.
 */
#include "ui/DRPageHome2.h"

CDRPageHome2::~CDRPageHome2() = default;
