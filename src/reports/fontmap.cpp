#include "reports/fontmap.h"
