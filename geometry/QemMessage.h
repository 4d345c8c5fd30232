#pragma once

#include <functional>
#include <string>

// The model reader's messages to the user (a bad checksum, an unreadable file). The player layer
// routes them to a message box; until it does, they are printed to stderr.
using QemMessageHandler = std::function<void(const std::string& text, const std::string& caption)>;

// An empty handler restores the default.
void qem_set_message_handler(QemMessageHandler handler);
void qem_message_box(const std::string& text, const std::string& caption);
