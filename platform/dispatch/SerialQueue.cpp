#include "platform/dispatch/SerialQueue.h"
