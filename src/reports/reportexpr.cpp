#include "reports/reportexpr.h"
