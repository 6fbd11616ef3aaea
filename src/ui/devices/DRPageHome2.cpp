/*
 * Defines the home-page base's destructor out of line, as defaulted.
 */
#include "ui/devices/DRPageHome2.h"

CDRPageHome2::~CDRPageHome2() = default;
