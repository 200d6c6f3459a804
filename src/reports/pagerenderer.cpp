#include "reports/pagerenderer.h"
