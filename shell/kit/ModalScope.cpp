#include "shell/kit/ModalScope.hpp"

namespace UiKit {

int ModalDepth = 0;

} // namespace UiKit
