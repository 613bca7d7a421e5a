#pragma once

#include "model/FileDescriptor.h"

namespace orvo {

// The live link's sockets share the model's descriptor owner.
using UniqueFd = FileDescriptor;

} // namespace orvo
