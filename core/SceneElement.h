#pragma once

#include <cstdint>
#include <string>

#include "core/ElementKind.h"

// Root of every scene element: a name and an element kind code, and the text attribute interface
// through which scripts read any attribute of any element.
class CSceneElement {
public:
    CSceneElement() = default;
    CSceneElement(const CSceneElement&) = delete;
    CSceneElement& operator=(const CSceneElement&) = delete;
    virtual ~CSceneElement();

    // A null text keeps the previous name.
    virtual void SetName(const char* name);
    // Never null: the empty text when no name was set.
    virtual const char* GetName() const;
    // The attribute's value as text; the empty text for a name the element does not know.
    // Names are compared exactly. An element never answers its id here.
    virtual std::string GetAttribute(const std::string& name);

    std::int32_t GetKind() const { return m_kind; }
    bool IsKind(std::int32_t k) const { return m_kind == k; }

protected:
    std::int32_t m_kind = KIND_ELEMENT;
    std::string m_name;
};
