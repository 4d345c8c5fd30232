#pragma once

#include "core/forces/Damping.h"
#include "core/forces/Force.h"

// Scene-wide damping: fills in the damping values that bodies do not have yet.
class CDampingForce : public CForce, public CDamping {
public:
    explicit CDampingForce(CScene* scene);
    ~CDampingForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;
};
