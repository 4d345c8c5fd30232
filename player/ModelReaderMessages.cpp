#include "player/ModelReaderMessages.h"

#include "geometry/model/QemMessage.h"
#include "platform/win32/MessageBox.h"

void player_show_model_reader_messages()
{
    qem_set_message_handler([](const std::string& text, const std::string& caption) {
        MessageBox(nullptr, text.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK | MB_ICONERROR);
    });
}
