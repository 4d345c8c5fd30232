#pragma once

#include "core/Vol.h"

// Accepted with its attributes; builds no surface.
class CVolRay : public CVol {
public:
    explicit CVolRay(const char* name);
    ~CVolRay() override;
};
