#include "UIParentView.h"
