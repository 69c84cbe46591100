#pragma once
// Moved to common/qt/fonts.h; kept while code written against the old place is updated.
#include "common/qt/fonts.h"
