#include "quoting/decoration.h"
