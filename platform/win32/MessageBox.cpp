/*
 * Answers message boxes from the window system's shared dialog record instead of a real dialog.
 * The native backend shows the text only while no CHeldMessageBoxes hold is active. The answer is
 * a scripted value or the box type's first button. Each box is recorded up to a limit, and past it
 * only counters grow.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/WindowSystem.h"

namespace {

// MB_YESNO and MB_YESNOCANCEL answer IDYES; every other type, MB_OKCANCEL included, answers IDOK.
int default_answer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    CWindowSystem& system = CWindowSystem::Get();
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "Error";
    CUserDialogs& dialogs = system.Dialogs();
    if (dialogs.messageBoxesHeld == 0)
        system.Backend().MessageBoxNative(shownText, shownCaption);
    // A nonzero scripted answer wins for every box type, whatever buttons the type has.
    const int answer = dialogs.messageBoxAnswer != 0 ? dialogs.messageBoxAnswer : default_answer(type);
    const bool held = dialogs.messageBoxesHeld > 0;
    if (dialogs.messageBoxes.size() < CUserDialogs::RECORD_LIMIT) {
        dialogs.messageBoxes.push_back({owner, shownText, shownCaption, type, answer, held});
    } else {
        // Past the record limit the box still gets its answer, but only counts remain;
        // shownBoxesPastRecord counts the boxes that were not held.
        ++dialogs.messageBoxesPastRecord;
        dialogs.shownBoxesPastRecord += !held;
    }
    return answer;
}

CHeldMessageBoxes::CHeldMessageBoxes(bool hold) : m_hold(hold)
{
    if (m_hold)
        ++CWindowSystem::Instance().Dialogs().messageBoxesHeld;
}

CHeldMessageBoxes::~CHeldMessageBoxes()
{
    // The window layer may have started afresh meanwhile, which forgets every hold.
    int& held = CWindowSystem::Instance().Dialogs().messageBoxesHeld;
    if (m_hold && held > 0)
        --held;
}
