#include "platform/HotKey.h"
