#include "platform/xml/DomAncestry.h"

#include <cstddef>

using namespace XERCES_CPP_NAMESPACE;

namespace {

// Climbs from `from` through its parents: true on reaching `target`, or when the parents form a
// ring (Brent's method, so the climb always ends); otherwise false, with the topmost ancestor in
// `top`.
bool climb(const DOMNode* from, const DOMNode* target, const DOMNode*& top)
{
    const DOMNode* mark = from;
    std::size_t steps = 0, lap = 1;
    for (const DOMNode* n = from; n; n = n->getParentNode()) {
        top = n;
        if (n == target)
            return true;
        if (++steps == lap) {
            mark = n;
            lap *= 2;
            steps = 0;
        } else if (n->getParentNode() == mark) {
            top = nullptr;
            return true;
        }
    }
    return false;
}

} // namespace

bool xml_would_contain_itself(const DOMNode* parent, const DOMNode* child)
{
    const DOMNode* top = nullptr;
    return climb(parent, child, top);
}

const DOMNode* xml_top_ancestor(const DOMNode* node)
{
    const DOMNode* top = nullptr;
    return climb(node, nullptr, top) ? nullptr : top;
}
