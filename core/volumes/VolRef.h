#pragma once

#include <string>

#include "core/volumes/Vol.h"

// A collision volume that names another volume. It gives its solid no collision shape: the
// referenced volume is remembered, not used.
class CVolRef : public CVol {
public:
    CVolRef(const char* name, const char* referencedName);
    ~CVolRef() override;

    // A reference answers no attribute.
    std::string GetAttribute(const std::string& name) override;
    // Drops any surface and builds none.
    void BuildKitShape(CSolid* owner) override;

    void SetTarget(CVol* target) { m_target = target; }
    CVol* GetTarget() const { return m_target; }
    const std::string& GetReferencedName() const { return m_referencedName; }
    void SetReferencedName(const char* name) { m_referencedName = name ? name : ""; }

private:
    CVol* m_target = nullptr; // not owned
    std::string m_referencedName;
};
