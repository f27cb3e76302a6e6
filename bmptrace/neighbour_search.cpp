#include "neighbour_search.h"
