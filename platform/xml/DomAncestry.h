#pragma once

#include <xercesc/dom/DOMNode.hpp>

// Whether placing child under parent would make child its own ancestor: parent is child itself
// or lies below it. Xerces refuses only the second case, so a node appended to itself would
// otherwise become its own parent and every walk over it endless. A ring of parents that is
// already there is found (Brent's method) and answers true as well, so the climb always ends.
bool xml_would_contain_itself(const XERCES_CPP_NAMESPACE::DOMNode* parent,
                              const XERCES_CPP_NAMESPACE::DOMNode* child);

// The node's topmost ancestor (the node itself when it has no parent); null when its parents form
// a ring.
const XERCES_CPP_NAMESPACE::DOMNode* xml_top_ancestor(const XERCES_CPP_NAMESPACE::DOMNode* node);
