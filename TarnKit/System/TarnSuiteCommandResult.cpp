#include "TarnKit/System/TarnSuiteCommandResult.h"
