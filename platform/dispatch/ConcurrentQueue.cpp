#include "platform/dispatch/ConcurrentQueue.h"
