#include "settings/valueforms.h"
