#include "platform/dispatch/MainQueue.h"
