#include "reports/reportengine.h"
