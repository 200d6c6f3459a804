#include "reports/reportexport.h"
