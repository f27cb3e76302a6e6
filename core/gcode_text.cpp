#include "gcode_text.h"
