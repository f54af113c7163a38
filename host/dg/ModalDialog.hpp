#pragma once
// DG::ModalDialog: runs in a nested event loop of the host until it is asked
// to close.
#include "host/dg/Panel.hpp"

namespace DG {

class ModalDialog : public Panel {
public:
    ModalDialog(GSResModule resModule, std::int16_t resId, GSResModule iconModule);
    ~ModalDialog() override;

    // Shows the dialog and runs until PostCloseRequest; true when it closed
    // with Accept.
    bool Invoke();
    // Asks the running dialog to close with `response` once the current event
    // has been handled.
    void PostCloseRequest(ModalResponse response);
    ModalResponse GetResult() const;
    bool IsRunning() const;
};

} // namespace DG
