#include "TarnKit/System/TarnSuiteCLIInvocation.h"
