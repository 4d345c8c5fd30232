/*
 * Runs the compiled-in About dialog modally; its procedure handles only initialisation and
 * closing.
 */
#include "hosts/activex/AboutDialog.h"

#include "hosts/activex/ControlModule.h"
#include "hosts/activex/ControlResources.h"

INT_PTR CAboutDialog::DoModal(HWND owner)
{
    // The template comes from the control's resources and runs under the module's registered
    // instance.
    return DialogBoxIndirectParam(CControlModule::Get().GetInstance(), &control_about_dialog(), owner,
                                  &CAboutDialog::DialogProc, 0);
}

INT_PTR CAboutDialog::DialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return 1; // the system sets the focus
    case WM_CLOSE:
        EndDialog(dialog, 1);
        return 1;
    default:
        return 0;
    }
}
