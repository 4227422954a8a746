#include "settings/settingslists.h"
