#include "reports/displayformat.h"
