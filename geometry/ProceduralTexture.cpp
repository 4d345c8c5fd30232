#include "geometry/ProceduralTexture.h"

void proctex_render(const ProceduralTexture*, unsigned char*, int, int, float, float, float, float)
{
    // Evaluation comes with the procedural texture module; the image stays zero-filled until then.
}
