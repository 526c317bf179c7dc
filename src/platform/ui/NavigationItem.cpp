#include "NavigationItem.h"
