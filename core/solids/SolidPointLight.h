/*
 * A light that adds nothing to the base but its own kind.
 */
#pragma once

#include "core/solids/SolidLight.h"

class CSolidPointLight : public CSolidLight {
public:
    CSolidPointLight(const char* name, CScene* scene);
    ~CSolidPointLight() override;
};
