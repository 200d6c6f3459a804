#include "reports/reportmetrics.h"
