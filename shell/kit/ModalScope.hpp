#pragma once
// ModalScope: held by every modal dialog and every command that runs a modal
// loop or prompt for its whole run, so that the palette never swaps a page away
// underneath one. Main thread only.

namespace UiKit {

// The number of scopes alive now.
extern int ModalDepth;

class ModalScope {
public:
    ModalScope() { ++ModalDepth; }
    ~ModalScope() { --ModalDepth; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

inline bool InModal()
{
    return ModalDepth > 0;
}

} // namespace UiKit
