#include "platform/dispatch/OperationQueue.h"
