// Translation unit of the module HAL deliverable; its exported families live beside it.
#include "kxhal_export.h"
