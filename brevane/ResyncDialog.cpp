#include "brevane/ResyncDialog.hpp"

namespace BRV {

// Until the dialog's resource and items exist, it closes at once as cancelled.
ResyncDialog::ResyncDialog(const ResyncDialogInput& input) : input_(input) {}
ResyncDialog::~ResyncDialog() = default;
bool ResyncDialog::Invoke()
{
    return false;
}

} // namespace BRV
