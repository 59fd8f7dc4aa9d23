#include "platform/dispatch/ThreadChecks.h"
