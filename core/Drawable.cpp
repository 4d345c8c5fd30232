#include "core/Drawable.h"

CDrawable::~CDrawable() = default;

void CDrawable::ApplyDeformers() {}
