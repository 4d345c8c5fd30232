#include "player/GLResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/Appearance.h"
#include "core/EnvMap.h"

CGLResourceCache::CGLResourceCache()
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    m_separateSpecular = (extensions && std::strstr(extensions, "GL_EXT_separate_specular_color")) ? 1 : 0;
    if (m_separateSpecular)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}

CGLResourceCache::~CGLResourceCache()
{
    if (!m_makeCurrent || m_makeCurrent())
        ReleaseAll();
}

bool CGLResourceCache::MakeContextCurrent()
{
    return m_makeCurrent && m_makeCurrent();
}

void CGLResourceCache::Abandon()
{
    m_nextRecord = 0;
    ++m_generation;
    m_records.clear();
    m_textures.clear();
    m_deadLists.clear();
    m_makeCurrent = nullptr;
}

float CGLResourceCache::ClampShininess(float exponent)
{
    if (!(exponent > 0.0f))
        return 0.0f;
    return std::min(exponent, 128.0f);
}

int CGLResourceCache::AllocateRecords(int n)
{
    const int first = m_nextRecord;
    for (int i = 0; i < n; ++i) {
        Record r;
        r.number = m_nextRecord + i;
        m_records[r.number] = r;
    }
    m_nextRecord += std::max(n, 0);
    return first;
}

CGLResourceCache::Record* CGLResourceCache::Find(int number)
{
    auto it = m_records.find(number);
    return it == m_records.end() ? nullptr : &it->second;
}

void CGLResourceCache::BeginGeometryList(int number)
{
    Record* r = Find(number);
    if (!r)
        return;
    if (r->geometryList == 0)
        r->geometryList = glGenLists(1);
    glNewList(r->geometryList, GL_COMPILE);
}

void CGLResourceCache::EndGeometryList()
{
    glEndList();
}

void CGLResourceCache::BuildMaterialList(int number, const CAppearance& appearance, const CEnvMap* envMap)
{
    Record* r = Find(number);
    if (!r)
        return;
    // A map whose image has not arrived leaves the record without material list until the
    // drawable is built again.
    if (envMap && !envMap->GetImage())
        return;
    if (r->materialList == 0)
        r->materialList = glGenLists(1);
    const Color& c = appearance.m_color;
    const float opacity = appearance.m_opacity;
    const float spec = (!envMap || m_separateSpecular) ? appearance.m_specular : 0.0f;
    const GLfloat colour[4] = {c.red, c.green, c.blue, opacity};
    const GLfloat specular[4] = {spec, spec, spec, 1.0f};
    glNewList(r->materialList, GL_COMPILE);
    glDisable(GL_TEXTURE_2D);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, ClampShininess(appearance.m_shininess * 128.0f));
    glEndList();
    if (envMap)
        BuildPrimitiveEnvPass(*r, appearance, *envMap);
    if (!m_separateSpecular)
        BuildPrimitiveSpecularPass(*r, appearance);
}

void CGLResourceCache::BuildPrimitiveEnvPass(Record&, const CAppearance&, const CEnvMap&) {}

void CGLResourceCache::BuildPrimitiveSpecularPass(Record& r, const CAppearance& appearance)
{
    if (r.specularList == 0)
        r.specularList = glGenLists(1);
    const float spec = appearance.m_specular;
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GLfloat specular[4] = {spec, spec, spec, 1.0f};
    glNewList(r.specularList, GL_COMPILE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, ClampShininess(appearance.m_shininess * 128.0f));
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_EQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEndList();
}

void CGLResourceCache::DrawRecord(int number)
{
    const Record* r = Find(number);
    if (!r)
        return;
    if (r->materialList)
        glCallList(r->materialList);
    if (r->geometryList)
        glCallList(r->geometryList);
    if (r->envList) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glCallList(r->envList);
        glCallList(r->geometryList);
        glPopAttrib();
    }
    if (!m_separateSpecular && r->specularList) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glCallList(r->specularList);
        glCallList(r->geometryList);
        glPopAttrib();
    }
}

void CGLResourceCache::QueueLists(const Record& r)
{
    for (unsigned list : {r.materialList, r.geometryList, r.envList, r.specularList})
        if (list)
            m_deadLists.push_back(list);
}

void CGLResourceCache::DeleteRecords(int first, int count)
{
    for (int i = 0; i < count; ++i) {
        auto it = m_records.find(first + i);
        if (it == m_records.end())
            continue;
        QueueLists(it->second);
        m_records.erase(it);
    }
}

void CGLResourceCache::FlushDeleted()
{
    for (unsigned list : m_deadLists)
        glDeleteLists(list, 1);
    m_deadLists.clear();
}

void CGLResourceCache::ReleaseAll()
{
    m_nextRecord = 0;
    ++m_generation;
    for (const auto& [number, r] : m_records)
        QueueLists(r);
    m_records.clear();
    FlushDeleted();
    for (const TextureEntry& t : m_textures)
        glDeleteTextures(1, &t.name);
    m_textures.clear();
}

unsigned CGLResourceCache::TextureForPixels(const void* key, int width, int height, int components,
                                            const unsigned char* pixels)
{
    for (const TextureEntry& t : m_textures)
        if (t.key == key)
            return t.name;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (pixels && width > 0 && height > 0 && (components == 3 || components == 4)) {
        // Rows are packed without padding.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, components == 3 ? GL_RGB : GL_RGBA,
                          GL_UNSIGNED_BYTE, pixels);
        glPopClientAttrib();
    }
    m_textures.push_back({key, name, 1.0f, 1.0f});
    return name;
}
