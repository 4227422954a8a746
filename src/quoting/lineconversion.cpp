#include "quoting/lineconversion.h"
