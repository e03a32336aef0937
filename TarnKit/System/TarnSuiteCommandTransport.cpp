#include "TarnKit/System/TarnSuiteCommandTransport.h"
