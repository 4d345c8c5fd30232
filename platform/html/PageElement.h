#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPageDocument;
class CXmlIsland;

// An element of the page. Tag names are kept in upper case, as a browser reports them ("XML",
// "OBJECT"); attribute names are matched without regard to case and kept as written.
class CPageElement {
public:
    CPageElement(CPageDocument& document, std::string tagName);
    CPageElement(const CPageElement&) = delete;
    CPageElement& operator=(const CPageElement&) = delete;
    virtual ~CPageElement();

    const std::string& GetTagName() const { return m_tagName; }
    CPageDocument& GetDocument() const { return m_document; }
    CPageElement* GetParent() const { return m_parent; }

    bool GetAttribute(const std::string& name, std::string& value) const;
    std::string GetAttributeText(const std::string& name) const; // empty when absent
    void SetAttribute(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& GetAttributes() const { return m_attributes; }

    std::size_t GetChildCount() const { return m_children.size(); }
    CPageElement* GetChild(std::size_t index) const;
    CPageElement* AppendChild(std::unique_ptr<CPageElement> child);
    CPageElement* InsertChild(std::size_t index, std::unique_ptr<CPageElement> child);

    // Inserts one empty element with attributes, written as "<TAG a=\"v\" ...></TAG>" or
    // "<TAG ... />", at "beforeBegin", "afterBegin", "beforeEnd" or "afterEnd" (any case). Any
    // other text, position or a sibling position on the root is refused: false with the reason.
    bool InsertAdjacentHtml(const std::string& where, const std::string& html, std::string* why = nullptr);

    virtual CXmlIsland* AsIsland() { return nullptr; }

private:
    CPageDocument& m_document;
    std::string m_tagName;
    CPageElement* m_parent = nullptr;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<CPageElement>> m_children;
};

// A new element of the tag: an XML data island for "xml" (any case), else a plain element.
std::unique_ptr<CPageElement> page_create_element(CPageDocument& document, const std::string& tagName);
