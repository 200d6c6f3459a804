#include "reports/fr3document.h"
