#include "platform/text/TextUtilities.h"
