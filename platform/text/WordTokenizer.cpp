#include "platform/text/WordTokenizer.h"
