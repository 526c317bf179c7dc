#include "Photo.h"
