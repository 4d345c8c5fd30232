#pragma once

#include "player/GLDrawable.h"

class CQEMReader;

// The drawable of a GeomURL: the shapes of the bound model (one shape group, or the whole model),
// one record per shape material.
class CGLModel : public CGLDrawable {
public:
    using CGLDrawable::CGLDrawable;

    int Build() override;

    CQEMReader* GetModel() const { return m_model; }

private:
    CQEMReader* m_model = nullptr; // the model cache's, not owned
};
