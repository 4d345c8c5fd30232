#pragma once

#include "core/links/Link.h"

// Accepted with its attributes; makes no joint.
class CSphericalPlanLink : public CLink {
public:
    explicit CSphericalPlanLink(CScene* scene);
    ~CSphericalPlanLink() override;
};
