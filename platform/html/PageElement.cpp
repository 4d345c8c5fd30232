/*
 * Keeps one page element's upper-cased tag, its attributes in insertion order and the children it
 * owns, and grows the tree through InsertChild, which every insertion ends in. InsertAdjacentHtml
 * parses a single empty element with a small hand-written scanner. It builds that element through
 * page_create_element, so an "xml" tag becomes a data island, copies its attributes over and
 * places it relative to this element. The destructor takes the subtree apart with a work list
 * instead of recursion.
 */
#include "platform/html/PageElement.h"

#include <string_view>

#include "platform/html/PageDocument.h"
#include "platform/html/XmlIsland.h"
#include "platform/text/Ascii.h"

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_name_start(char c)
{
    return ascii_is_letter(c) || c == '_';
}

bool is_name_char(char c)
{
    return ascii_is_letter(c) || ascii_is_digit(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// The five predefined entities; any other '&' stays as written.
std::string decode_entities(std::string_view text)
{
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [name, c] : entities) {
                if (text.substr(i, name.size()) == name) {
                    out += c;
                    // Matching "&amp;" at i=1 in "a&amp;b" appends '&' and adds 4, so the loop's
                    // ++i lands on 'b' at 6.
                    i += name.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i];
    }
    return out;
}

struct ParsedElement {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// One empty element with attributes, nothing else but blanks around it.
bool parse_one_element(std::string_view s, ParsedElement& out, std::string& why)
{
    std::size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && is_space(s[i]))
            ++i;
    };
    auto name = [&](std::string& n) {
        if (i >= s.size() || !is_name_start(s[i]))
            return false;
        std::size_t start = i;
        while (i < s.size() && is_name_char(s[i]))
            ++i;
        n = std::string(s.substr(start, i - start));
        return true;
    };
    skip();
    if (i >= s.size() || s[i] != '<') {
        why = "the text is not one element";
        return false;
    }
    ++i;
    if (!name(out.tag)) {
        why = "the element has no tag name";
        return false;
    }
    // Each pass reads one attribute or stops at '>' or '/'; before remembers where the pass began,
    // so a missing blank can be seen.
    for (;;) {
        std::size_t before = i;
        skip();
        if (i >= s.size()) {
            why = "the element is not closed";
            return false;
        }
        if (s[i] == '>' || s[i] == '/')
            break;
        std::string attr;
        // An attribute glued to the previous one, as in a="1"b="2", left i where it was and is
        // refused.
        if (i == before || !name(attr)) {
            why = "malformed attribute";
            return false;
        }
        // Names are compared without regard to case, so a and A count as the same attribute.
        for (const auto& [n, v] : out.attributes)
            if (ascii_equal_ignoring_case(n, attr)) {
                why = "attribute " + attr + " is given twice";
                return false;
            }
        skip();
        std::string value;
        // Without '=' the attribute keeps an empty value, so <X checked/> gives checked="".
        if (i < s.size() && s[i] == '=') {
            ++i;
            skip();
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                char quote = s[i++];
                std::size_t end = s.find(quote, i);
                if (end == std::string_view::npos) {
                    why = "unterminated attribute value";
                    return false;
                }
                value = decode_entities(s.substr(i, end - i));
                i = end + 1;
            } else {
                // An unquoted value runs up to a blank or a character that would start or end
                // markup; an empty one, as in a= />, is refused.
                std::size_t start = i;
                while (i < s.size() && !is_space(s[i]) && s[i] != '>' && s[i] != '/' && s[i] != '"' && s[i] != '\'' &&
                       s[i] != '<' && s[i] != '=')
                    ++i;
                if (i == start) {
                    why = "attribute " + attr + " has no value";
                    return false;
                }
                value = decode_entities(s.substr(start, i - start));
            }
        }
        out.attributes.emplace_back(attr, value);
    }
    // The loop only leaves at '/' or '>', so s[i] is one of them here.
    if (s[i] == '/') {
        if (s.substr(i, 2) != "/>") {
            why = "malformed element end";
            return false;
        }
        i += 2;
    } else {
        ++i; // '>'
        skip();
        std::string closing;
        // After '>' only blanks may come before the end tag; any content would make the element
        // non-empty and is refused.
        if (s.substr(i, 2) != "</") {
            why = "only an empty element may be inserted";
            return false;
        }
        i += 2;
        if (!name(closing) || !ascii_equal_ignoring_case(closing, out.tag)) {
            why = "the end tag does not match " + out.tag;
            return false;
        }
        skip();
        if (i >= s.size() || s[i] != '>') {
            why = "malformed end tag";
            return false;
        }
        ++i;
    }
    skip();
    // Trailing text, such as a second element, is refused.
    if (i != s.size()) {
        why = "only one element may be inserted";
        return false;
    }
    return true;
}

} // namespace

CPageElement::CPageElement(CPageDocument& document, std::string tagName)
    : m_document(document), m_tagName(ascii_upper(tagName))
{
}

CPageElement::~CPageElement()
{
    // Children are taken apart one level at a time: a deep page must not exhaust the stack.
    std::vector<std::unique_ptr<CPageElement>> pending = std::move(m_children);
    // Each element popped has its children moved onto the list and cleared before it goes out of
    // scope, so its own destructor finds no children and the nesting never goes deeper than one
    // call.
    while (!pending.empty()) {
        std::unique_ptr<CPageElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->m_children)
            pending.push_back(std::move(child));
        element->m_children.clear();
    }
}

bool CPageElement::GetAttribute(const std::string& name, std::string& value) const
{
    // The first attribute whose name matches without regard to case wins; value is left untouched
    // when none does.
    for (const auto& [n, v] : m_attributes)
        if (ascii_equal_ignoring_case(n, name)) {
            value = v;
            return true;
        }
    return false;
}

std::string CPageElement::GetAttributeText(const std::string& name) const
{
    std::string value;
    GetAttribute(name, value);
    return value;
}

void CPageElement::SetAttribute(const std::string& name, const std::string& value)
{
    // An existing attribute keeps its name as first written and takes the new value; otherwise the
    // pair is appended.
    for (auto& [n, v] : m_attributes)
        if (ascii_equal_ignoring_case(n, name)) {
            v = value;
            return;
        }
    m_attributes.emplace_back(name, value);
}

CPageElement* CPageElement::GetChild(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

CPageElement* CPageElement::AppendChild(std::unique_ptr<CPageElement> child)
{
    return InsertChild(m_children.size(), std::move(child));
}

CPageElement* CPageElement::InsertChild(std::size_t index, std::unique_ptr<CPageElement> child)
{
    // Refused, with null returned, for no child, a child of another document or one that already
    // has a parent; the refused child is destroyed as the argument goes out of scope.
    if (!child || &child->m_document != &m_document || child->m_parent)
        return nullptr;
    // An index past the end appends.
    if (index > m_children.size())
        index = m_children.size();
    child->m_parent = this;
    CPageElement* raw = child.get();
    m_children.insert(m_children.begin() + std::ptrdiff_t(index), std::move(child));
    return raw;
}

bool CPageElement::InsertAdjacentHtml(const std::string& where, const std::string& html, std::string* why)
{
    std::string reason;
    auto refuse = [&](std::string r) {
        if (why)
            *why = std::move(r);
        return false;
    };
    bool before = ascii_equal_ignoring_case(where, "beforeBegin"), first = ascii_equal_ignoring_case(where, "afterBegin"),
         last = ascii_equal_ignoring_case(where, "beforeEnd"), after = ascii_equal_ignoring_case(where, "afterEnd");
    if (!before && !first && !last && !after)
        return refuse("unknown position " + where);
    // beforeBegin and afterEnd need a parent to insert into.
    if ((before || after) && !m_parent)
        return refuse("the root element has no siblings");
    ParsedElement parsed;
    if (!parse_one_element(html, parsed, reason))
        return refuse(reason);
    // Made through the factory, so an inserted <xml> becomes a data island like any other.
    std::unique_ptr<CPageElement> element = page_create_element(m_document, parsed.tag);
    for (const auto& [n, v] : parsed.attributes)
        element->SetAttribute(n, v);
    if (first)
        return InsertChild(0, std::move(element)) != nullptr;
    if (last)
        return AppendChild(std::move(element)) != nullptr;
    std::size_t index = 0;
    // this is always found, since m_parent is set only by InsertChild as the child is added to
    // that parent's list.
    while (m_parent->m_children[index].get() != this)
        ++index;
    // With this at index 2, afterEnd inserts at 3, and beforeBegin inserts at 2, pushing this to
    // 3.
    return m_parent->InsertChild(after ? index + 1 : index, std::move(element)) != nullptr;
}

std::unique_ptr<CPageElement> page_create_element(CPageDocument& document, const std::string& tagName)
{
    if (ascii_equal_ignoring_case(tagName, "xml"))
        return std::make_unique<CXmlIsland>(document);
    return std::make_unique<CPageElement>(document, tagName);
}
