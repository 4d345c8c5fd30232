#pragma once

#include <functional>
#include <string>

// The model reader's messages to the user (a bad checksum, an unreadable file). The player layer
// routes them to a message box; until it does, they are printed to stderr.
using QemMessageHandler = std::function<void(const std::string& text, const std::string& caption)>;

// An empty handler restores the default. Answers the handler that was set before (empty for the
// default), so that a caller can put it back.
QemMessageHandler qem_set_message_handler(QemMessageHandler handler);
void qem_message_box(const std::string& text, const std::string& caption);
