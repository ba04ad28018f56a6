#include "OSI/physical/unipolar.h"
