#include "optimiser.h"
