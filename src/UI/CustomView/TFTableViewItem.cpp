#include "TFTableViewItem.h"
