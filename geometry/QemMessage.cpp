#include "geometry/QemMessage.h"

#include <cstdio>
#include <utility>

namespace {

QemMessageHandler& handler()
{
    static QemMessageHandler h;
    return h;
}

} // namespace

void qem_set_message_handler(QemMessageHandler h)
{
    handler() = std::move(h);
}

void qem_message_box(const std::string& text, const std::string& caption)
{
    if (handler()) {
        handler()(text, caption);
        return;
    }
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
