#include "work_area.h"
