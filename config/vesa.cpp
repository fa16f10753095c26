// Sectioned description-file reader (being written).
#include "vesa.h"

int VESAErrors = 0;
