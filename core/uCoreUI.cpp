#include "uCoreUI.h"

TCoreUI *CoreUI = nullptr;
