#include "foreground_index.h"
