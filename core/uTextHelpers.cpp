#include "uTextHelpers.h"

#include <cmath>

char DecimalSep = '\0';

bool IsZero(double X) { return std::fabs(X) < 1e-8; }
