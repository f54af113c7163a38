#include "shell/kit/ModalScope.hpp"

namespace Shell {

int ModalDepth = 0;

} // namespace Shell
