/*
 * Owns the page's element tree, whose "HTML" root is made at construction through
 * page_create_element. It finds elements by id with a stack-based preorder walk, and it forwards
 * file requests to the resolver set on it.
 */
#include "platform/html/PageDocument.h"

#include <vector>

CPageDocument::CPageDocument(CPageWindow& window) : m_window(window), m_root(page_create_element(*this, "HTML")) {}

CPageDocument::~CPageDocument() = default;

CPageElement* CPageDocument::GetElementById(const std::string& id) const
{
    // Iterative preorder: a deep page must not exhaust the stack.
    std::vector<CPageElement*> stack{m_root.get()};
    while (!stack.empty()) {
        CPageElement* e = stack.back();
        stack.pop_back();
        std::string value;
        if (e->GetAttribute("id", value) && value == id)
            return e;
        // Children are pushed last to first, so the first child is popped next and the walk keeps
        // document order.
        for (std::size_t i = e->GetChildCount(); i > 0; --i)
            stack.push_back(e->GetChild(i - 1));
    }
    return nullptr;
}

bool CPageDocument::Resolve(const std::string& url, std::string& path, std::string& why) const
{
    if (!m_resolver) {
        why = "the page reads no files";
        return false;
    }
    return m_resolver(url, path, why);
}
