#include "brevane/GenerateDialog.hpp"

namespace BRV {

// Until the dialog's resource and items exist, it closes at once as cancelled.
GenerateDialog::GenerateDialog(const GenerateDialogInput& input) : input_(input) {}
GenerateDialog::~GenerateDialog() = default;
bool GenerateDialog::Invoke()
{
    return false;
}

} // namespace BRV
