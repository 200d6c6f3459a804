#include "reports/reportpreviewfrm.h"
