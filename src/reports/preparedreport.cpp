#include "reports/preparedreport.h"
