#include "colors/colorconversion.h"
