#pragma once

#include "core/volumes/Vol.h"

// Accepted with its attributes; builds no surface.
class CVolRay : public CVol {
public:
    explicit CVolRay(const char* name);
    ~CVolRay() override;
};
