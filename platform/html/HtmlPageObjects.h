#pragma once

// COM objects over the page window and document, for a container to hand to its controls. Each
// refers to its page object and must not outlive it: a container releases its controls before
// its page.

#include "platform/com/Unknown.h"
#include "platform/html/HtmlInterfaces.h"

class CPageDocument;
class CPageWindow;

// A new object (one reference, the caller's) over the page's document; its parentWindow is an
// object over the page window.
ComPtr<IHTMLDocument2> html_document_object(CPageDocument& document);
ComPtr<IHTMLWindow2> html_window_object(CPageWindow& window);
