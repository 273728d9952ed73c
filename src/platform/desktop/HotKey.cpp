#include "platform/desktop/HotKey.h"
