#pragma once

#include "core/volumes/Vol.h"

// A thin slab whose top face is the owner's plane y = 0 (the Limit walls use it).
class CVolPlan : public CVol {
public:
    CVolPlan();
    explicit CVolPlan(const char* name);
    ~CVolPlan() override;

    void BuildKitShape(CSolid* owner) override;
};
