/*
 * Runs a dialog template without a user. It makes a popup window of its own class and points it,
 * through a window property, at a DialogState on the caller's stack, so that the window procedure
 * and EndDialog reach the same state. The item texts are recorded and shown through the backend's
 * message box. The procedure then gets WM_INITDIALOG and, unless it already ended the dialog,
 * WM_CLOSE. The result comes from EndDialog, or is IDCANCEL.
 */
#include "platform/win32/Dialog.h"

#include <string>

#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSystem.h"

namespace {

constexpr const char* kDialogClass = "VantriDialog";
constexpr const char* kStateProperty = "dialog state";

struct DialogState {
    DLGPROC procedure;
    bool ended = false;
    INT_PTR result = 0;
};

LRESULT dialog_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before SetProp and after RemoveProp the property is absent, and every message goes straight
    // to DefWindowProc.
    auto* state = static_cast<DialogState*>(GetProp(window, kStateProperty));
    // A nonzero return from the procedure means it handled the message, so the default handling is
    // skipped.
    if (state && state->procedure && state->procedure(window, message, wParam, lParam))
        return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

void register_dialog_class()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = &dialog_window_proc;
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc); // a second registration is refused, the first stays
}

} // namespace

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogResource* dialog, HWND owner, DLGPROC procedure,
                               LPARAM param)
{
    if (!dialog || !procedure)
        return -1;
    register_dialog_class();
    HWND window = CreateWindowEx(0, kDialogClass, dialog->caption, WS_POPUP, dialog->x, dialog->y, dialog->cx,
                                 dialog->cy, nullptr, nullptr, instance, nullptr);
    if (!window)
        return -1;
    // The state lives on this stack frame, so the property has to be removed before the function
    // returns.
    DialogState state{procedure};
    SetProp(window, kStateProperty, &state);

    CWindowSystem& system = CWindowSystem::Get();
    RecordedDialog record{owner, dialog->id, dialog->caption ? dialog->caption : "", {}, 0};
    std::string shown;
    // The texts are joined with a newline after each one; the items "OK" and "Cancel" give
    // "OK\nCancel\n".
    for (const auto& item : dialog->items) {
        record.texts.push_back(item.text ? item.text : "");
        shown += record.texts.back();
        shown += '\n';
    }
    system.Backend().MessageBoxNative(shown.c_str(), record.caption.c_str());

    // The procedure is called directly, and its return value is ignored.
    procedure(window, WM_INITDIALOG, 0, param);
    if (!state.ended)
        SendMessage(window, WM_CLOSE, 0, 0);
    // A procedure that ignores the close box still gets its dialog closed: nobody is there to
    // answer it otherwise.
    INT_PTR result = state.ended ? state.result : IDCANCEL;
    // The procedure may already have destroyed the window while handling the close.
    if (IsWindow(window)) {
        RemoveProp(window, kStateProperty);
        DestroyWindow(window);
    }
    record.result = result;
    CUserDialogs::Record(system.Dialogs().dialogs, std::move(record));
    return result;
}

// Only records the result; the caller's loop in DialogBoxIndirectParam reads it. A window without
// the property is not a running dialog and gets FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto* state = static_cast<DialogState*>(GetProp(dialog, kStateProperty));
    if (!state)
        return FALSE;
    state->ended = true;
    state->result = result;
    return TRUE;
}
