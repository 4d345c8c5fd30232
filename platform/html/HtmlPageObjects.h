#pragma once

// COM objects over the page window and document, for a container to hand to its controls. The
// document object also answers IHTMLDocument3 and IOleContainer (it is the container a client
// site hands out). Each call makes a new object (one reference, the caller's); calls that arrive
// after the page window is gone answer E_PAGE_GONE.

#include "platform/com/Unknown.h"
#include "platform/html/HtmlInterfaces.h"

class CPageDocument;
class CPageWindow;

ComPtr<IHTMLDocument2> html_document_object(CPageWindow& window);
ComPtr<IHTMLDocument2> html_document_object(CPageDocument& document);
ComPtr<IHTMLWindow2> html_window_object(CPageWindow& window);
