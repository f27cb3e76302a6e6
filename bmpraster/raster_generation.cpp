#include "raster_generation.h"
