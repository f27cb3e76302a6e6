#include "path_generation.h"
