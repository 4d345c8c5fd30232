#pragma once

#include "core/forces/Damping.h"
#include "core/forces/SolidForce.h"

// Damping of one solid: overwrites its body's damping values.
class CDampingSolidForce : public CSolidForce, public CDamping {
public:
    explicit CDampingSolidForce(CScene* scene);
    ~CDampingSolidForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;
};
