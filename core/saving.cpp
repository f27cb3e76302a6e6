#include "saving.h"
