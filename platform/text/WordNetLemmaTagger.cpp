#include "platform/text/WordNetLemmaTagger.h"
