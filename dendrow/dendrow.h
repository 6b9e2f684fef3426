// dendrow, the tree totals tool: counts the file and directory entries below a directory, adds
// up their sizes and works out how many 2048-byte CD clusters those files fill.
#pragma once

#include "engine/dos/program.h"

namespace vorn {

extern const Program kDendrow;

}  // namespace vorn
