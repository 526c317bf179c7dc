#include "TabBarItem.h"
