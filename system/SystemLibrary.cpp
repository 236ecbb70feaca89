// Translation unit of the system HAL deliverable; its exported families live beside it.
#include "kxhal_export.h"
