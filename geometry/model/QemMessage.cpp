/*
 * Holds one process-wide handler in a function-local static; qem_message_box calls it when set,
 * else prints to stderr, prefixed by the caption when there is one.
 */
#include "geometry/model/QemMessage.h"

#include <cstdio>
#include <utility>

namespace {

QemMessageHandler& handler()
{
    static QemMessageHandler h;
    return h;
}

} // namespace

QemMessageHandler qem_set_message_handler(QemMessageHandler h)
{
    return std::exchange(handler(), std::move(h));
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
