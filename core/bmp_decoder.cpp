#include "bmp_decoder.h"
