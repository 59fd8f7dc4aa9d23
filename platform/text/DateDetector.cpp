#include "platform/text/DateDetector.h"
