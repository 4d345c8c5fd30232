/*
 * Keeps the OpenGL display lists and textures of one rendering context for the geometry drawables.
 * AllocateRecords hands out numbered records, and each record holds up to four lists: material,
 * geometry, environment pass and specular pass. DrawRecord calls them in that order, and each
 * extra pass runs inside pushed attributes. Primitives with equal geometry or material keys share
 * one list whose users are counted. A shared list whose count drops to zero, and every list of a
 * deleted record, waits in m_deadLists until FlushDeleted deletes it with the context current.
 * Textures are keyed by the address of an image or model texture, and each texture's bytes are
 * charged to CImageBudget while it exists.
 */
#include "player/GLResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/geoms/Appearance.h"
#include "core/geoms/EnvMap.h"
#include "math/Color.h"
#include "math/Material.h"
#include "math/Texture.h"
#include "geometry/images/CachedImage.h"
#include "geometry/images/ImageBudget.h"

namespace {

// The smallest power of two not below n (n at least 1).
int power_of_two(int n)
{
    // Example: n = 300 doubles 1, 2, …, 256 to 512; n = 256 stays 256.
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Sets the front and back material (the exponent clamped to OpenGL's range).
void set_material(const GLfloat ambient[4], const GLfloat diffuse[4], const GLfloat specular[4], float shininess)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // The exponent is clamped here for every material, so a caller may pass an unclamped value
    // such as shininess × 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, CGLResourceCache::ClampShininess(shininess));
}

} // namespace

CGLResourceCache::CGLResourceCache()
{
    // glGetString reads the current context, so the cache must be built while its context is
    // current (CreateContextObjects).
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // With the extension, specular light is added after texturing, so the material can carry its
    // own highlight; without it, BuildMaterialList and EmitModelMaterial zero that specular and
    // draw it in a separate pass.
    m_separateSpecular = (extensions && std::strstr(extensions, "GL_EXT_separate_specular_color")) ? 1 : 0;
    if (m_separateSpecular)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}

CGLResourceCache::~CGLResourceCache()
{
    // With no context function set, the creator's context is assumed current. After Abandon every
    // container is empty, so this ReleaseAll issues no OpenGL call.
    if (!m_makeCurrent || m_makeCurrent())
        ReleaseAll();
    else
        ForgetTextures(); // they go with the context; their bytes come back all the same
}

bool CGLResourceCache::MakeContextCurrent()
{
    return m_makeCurrent && m_makeCurrent();
}

void CGLResourceCache::Abandon()
{
    // Raising the generation makes drawables that took ranges before this point leave them alone.
    m_nextRecord = 0;
    ++m_generation;
    m_records.clear();
    ForgetTextures();
    m_deadLists.clear();
    m_sharedGeometry.clear();
    m_sharedMaterials.clear();
    m_makeCurrent = nullptr;
}

void CGLResourceCache::ForgetTextures()
{
    // Only the budget is repaid; the texture names are not deleted, because this is used when they
    // cannot or need not be.
    for (const auto& [key, t] : m_textures)
        CImageBudget::Get().Release(t.bytes);
    m_textures.clear();
}

float CGLResourceCache::ClampShininess(float exponent)
{
    // The negated test also catches NaN, which fails every comparison, so NaN and negatives give
    // 0; 0.5 × 128 = 64 passes through, and 200 becomes 128.
    if (!(exponent > 0.0f))
        return 0.0f;
    return std::min(exponent, 128.0f);
}

int CGLResourceCache::AllocateRecords(int n)
{
    // A zero or negative n makes no records and leaves the counter unchanged, but still returns
    // the next number.
    const int first = m_nextRecord;
    for (int i = 0; i < n; ++i) {
        Record r;
        r.number = m_nextRecord + i;
        m_records[r.number] = r;
    }
    m_nextRecord += std::max(n, 0);
    return first;
}

bool CGLResourceCache::GetRecordLists(int number, unsigned& materialList, unsigned& geometryList) const
{
    auto it = m_records.find(number);
    if (it == m_records.end())
        return false;
    materialList = it->second.materialList;
    geometryList = it->second.geometryList;
    return true;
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
    // Compiling into a shared list would change what the other records draw.
    if (r->sharedGeometry)
        ReleaseSharedGeometry(*r);
    if (r->geometryList == 0)
        r->geometryList = glGenLists(1);
    glNewList(r->geometryList, GL_COMPILE);
}

void CGLResourceCache::EndGeometryList()
{
    glEndList();
}

void CGLResourceCache::UseSharedGeometry(int number, const GeometryKey& key, const std::function<void()>& compile)
{
    Record* r = Find(number);
    if (!r)
        return;
    // NaN orders against nothing and would break the map.
    bool finite = true;
    for (float size : key.sizes)
        finite = finite && std::isfinite(size);
    // A record that already owns a private list keeps recompiling into it rather than switching to
    // sharing.
    if (!finite || (r->geometryList && !r->sharedGeometry)) {
        BeginGeometryList(number);
        compile();
        EndGeometryList();
        return;
    }
    if (r->sharedGeometry) {
        // The same key means the shared list already draws this geometry, so nothing is compiled
        // again.
        if (r->key == key)
            return;
        ReleaseSharedGeometry(*r);
    }
    SharedList& shared = m_sharedGeometry[key];
    // A new map entry starts with list 0; the first record with this key compiles the list, and
    // later ones only add a user.
    if (shared.list == 0) {
        shared.list = glGenLists(1);
        glNewList(shared.list, GL_COMPILE);
        compile();
        glEndList();
    }
    ++shared.users;
    r->geometryList = shared.list;
    r->sharedGeometry = true;
    r->key = key;
}

template <class Key>
void CGLResourceCache::ReleaseShared(std::map<Key, SharedList>& lists, const Key& key, unsigned& list, bool& shared)
{
    auto it = lists.find(key);
    // A user is taken off only when the record really holds this map's list, so a record whose
    // list was replaced does not lower another list's count.
    if (it != lists.end() && it->second.list == list && --it->second.users == 0) {
        m_deadLists.push_back(it->second.list);
        lists.erase(it);
    }
    // The record's fields are zeroed here, so QueueLists, which runs after this, never also queues
    // the shared list as one of the record's own.
    list = 0;
    shared = false;
}

void CGLResourceCache::ReleaseSharedGeometry(Record& r)
{
    ReleaseShared(m_sharedGeometry, r.key, r.geometryList, r.sharedGeometry);
}

void CGLResourceCache::ReleaseSharedMaterial(Record& r)
{
    ReleaseShared(m_sharedMaterials, r.materialKey, r.materialList, r.sharedMaterial);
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
    if (envMap)
        r->envTexture = TextureForImage(envMap->GetImage());
    const Color& c = appearance.m_color;
    const float opacity = appearance.m_opacity;
    // Without separate specular colour, an environment-mapped material gets no highlight in its
    // first pass; BuildSpecularPass draws the highlight instead.
    const float spec = (!envMap || m_separateSpecular) ? appearance.m_specular : 0.0f;
    const float shininess = appearance.m_shininess * 128.0f;
    const GLfloat colour[4] = {c.red, c.green, c.blue, opacity};
    const GLfloat specular[4] = {spec, spec, spec, 1.0f};
    const auto compile = [&](unsigned list) {
        glNewList(list, GL_COMPILE);
        glDisable(GL_TEXTURE_2D);
        set_material(colour, colour, specular, shininess);
        glEndList();
    };
    // Each list of its own also cost the OpenGL library more, the more lists it held: a scene of
    // 32,000 solids spent 11 times as long making its material lists as one of 8,000.
    const MaterialKey key{{c.red, c.green, c.blue, opacity, spec, ClampShininess(shininess)}};
    bool finite = true;
    for (float value : key.values)
        finite = finite && std::isfinite(value);
    // Environment-mapped records are never shared, because their passes depend on the record's own
    // texture.
    if (envMap || !finite) {
        // A list of the record's own (NaN orders against nothing and would break the map).
        if (r->sharedMaterial)
            ReleaseSharedMaterial(*r);
        if (r->materialList == 0)
            r->materialList = glGenLists(1);
        compile(r->materialList);
    } else if (!r->sharedMaterial || r->materialKey != key) {
        if (r->sharedMaterial)
            ReleaseSharedMaterial(*r);
        // A private list left over from an earlier environment-map build is queued for deletion.
        if (r->materialList) {
            m_deadLists.push_back(r->materialList);
            r->materialList = 0;
        }
        SharedList& shared = m_sharedMaterials[key];
        if (shared.list == 0) {
            shared.list = glGenLists(1);
            compile(shared.list);
        }
        ++shared.users;
        r->materialList = shared.list;
        r->sharedMaterial = true;
        r->materialKey = key;
    }
    const float rgb[3] = {c.red, c.green, c.blue};
    // The passes use the unscaled appearance specular, even where `spec` was zeroed for the first
    // pass.
    const float grey[3] = {appearance.m_specular, appearance.m_specular, appearance.m_specular};
    if (envMap)
        BuildEnvPass(*r, rgb, rgb, grey, shininess, envMap->GetTransparency());
    if (!m_separateSpecular)
        BuildSpecularPass(*r, grey, shininess);
}

CGLResourceCache::ModelMaterial CGLResourceCache::PrepareModelMaterial(const Material& material, const Color& colour,
                                                                       const CEnvMap* envMap,
                                                                       const std::shared_ptr<const void>& model)
{
    ModelMaterial m;
    m.material = &material;
    m.colour = colour;
    // The environment pass is enabled only when the map has an image; otherwise m.env stays false,
    // and EmitModelPass reports no environment pass.
    if (const CCachedImage* envImage = envMap ? envMap->GetImage() : nullptr) {
        m.env = true;
        m.envTexture = TextureForImage(envImage);
        m.envTransparency = envMap->GetTransparency();
    }
    if (const Texture* texture = material.textureMode != 0 ? material.texture.get() : nullptr)
        m.texture = TextureForModelTexture(texture, m.sScale, m.tScale, model);
    return m;
}

void CGLResourceCache::EmitModelMaterial(const ModelMaterial& m) const
{
    const Material& material = *m.material;
    const Texture* texture = material.textureMode != 0 ? material.texture.get() : nullptr;
    // A texture is bound only when one was made and the material is still textured; otherwise
    // texturing is turned off so that a texture left bound by an earlier record does not show.
    if (m.texture && texture) {
        // Bound first: texture parameters belong to the bound texture, not to the one the
        // record drawn before left bound.
        glBindTexture(GL_TEXTURE_2D, m.texture);
        // Sphere-map generation may still be on from an environment pass, and the model's own
        // coordinates must be used.
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_2D);
        switch (texture->mode) {
        case 1: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
        case 2: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); break;
        case 4: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND); break;
        // Any other mode leaves the texture environment mode as the list being compiled last set
        // it.
        default: break;
        }
        GLint wrapS = GL_CLAMP, wrapT = GL_CLAMP;
        if (texture->kind == TEXTURE_PROCEDURAL) {
            wrapS = wrapT = GL_REPEAT;
        } else if (texture->kind == TEXTURE_MAPPED && texture->uRepeat == 1 &&
                   (texture->mapping == 1 || texture->mapping == 2)) {
            wrapS = GL_REPEAT;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        const GLfloat envColour[4] = {texture->color[0], texture->color[1], texture->color[2], 0.0f};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    const float alpha = material.alpha;
    // The first pass keeps its highlight only when the context adds specular after texturing, or
    // when nothing is textured or environment-mapped; otherwise EmitModelPass draws the highlight.
    const bool plainSpecular = m_separateSpecular || (!texture && !m.env);
    const GLfloat ambient[4] = {material.ambient[0], material.ambient[1], material.ambient[2], 1.0f};
    const GLfloat diffuse[4] = {material.diffuse[0], material.diffuse[1], material.diffuse[2], alpha};
    const GLfloat specular[4] = {plainSpecular ? material.specular[0] : 0.0f,
                                 plainSpecular ? material.specular[1] : 0.0f,
                                 plainSpecular ? material.specular[2] : 0.0f, plainSpecular ? alpha : 0.0f};
    set_material(ambient, diffuse, specular, material.shininess * 128.0f);
    // Emission is set only when all three channels are non-zero, so a colour such as (1, 0, 0)
    // adds no glow.
    if (m.colour.red != 0.0f && m.colour.green != 0.0f && m.colour.blue != 0.0f) {
        const GLfloat glow[4] = {m.colour.red, m.colour.green, m.colour.blue, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow);
    }
    // Only a fully opaque material turns blending off.
    if (alpha == 1.0f) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

bool CGLResourceCache::EmitModelPass(const ModelMaterial& m, bool specular) const
{
    const Material& material = *m.material;
    if (specular) {
        // With separate specular colour the highlight is already in the first pass, so there is no
        // specular pass.
        if (m_separateSpecular)
            return false;
        EmitSpecularPass(material.specular, material.shininess * 127.0f);
        return true;
    }
    if (!m.env)
        return false;
    EmitEnvPass(m.envTexture, material.ambient, material.diffuse, material.specular, material.shininess * 127.0f,
                m.envTransparency);
    return true;
}

void CGLResourceCache::BeginPassList(int number, bool specular)
{
    Record* r = Find(number);
    if (!r)
        return;
    unsigned& list = specular ? r->specularList : r->envList;
    if (list == 0)
        list = glGenLists(1);
    // Marks the record so that DrawRecord does not redraw its geometry list after these passes.
    r->wholePasses = true;
    glNewList(list, GL_COMPILE);
}

void CGLResourceCache::BuildEnvPass(Record& r, const float ambient[3], const float diffuse[3], const float specular[3],
                                    float shininess, float transparency)
{
    if (r.envList == 0)
        r.envList = glGenLists(1);
    glNewList(r.envList, GL_COMPILE);
    EmitEnvPass(r.envTexture, ambient, diffuse, specular, shininess, transparency);
    glEndList();
}

void CGLResourceCache::EmitEnvPass(unsigned envTexture, const float ambient[3], const float diffuse[3],
                                   const float specular[3], float shininess, float transparency)
{
    const GLfloat a[4] = {ambient[0], ambient[1], ambient[2], transparency};
    const GLfloat d[4] = {diffuse[0], diffuse[1], diffuse[2], transparency};
    const GLfloat s[4] = {specular[0], specular[1], specular[2], transparency};
    glBindTexture(GL_TEXTURE_2D, envTexture);
    // Depth EQUAL limits the pass to the pixels the first pass drew at the same depth, so the map
    // blends onto the visible surface only.
    glDepthFunc(GL_EQUAL);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The material's alpha is the map's transparency, so the map is mixed over the first pass by
    // that amount.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    set_material(a, d, s, shininess);
}

void CGLResourceCache::BuildSpecularPass(Record& r, const float specular[3], float shininess)
{
    if (r.specularList == 0)
        r.specularList = glGenLists(1);
    glNewList(r.specularList, GL_COMPILE);
    EmitSpecularPass(specular, shininess);
    glEndList();
}

void CGLResourceCache::EmitSpecularPass(const float specular[3], float shininess)
{
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GLfloat s[4] = {specular[0], specular[1], specular[2], 1.0f};
    // Zero ambient and diffuse with additive blending add only the highlight onto what is already
    // drawn.
    set_material(zero, zero, s, shininess);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_EQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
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
    // Whole passes hold their geometry; the others are drawn over the record's.
    if (r->envList) {
        // Pushing all attributes restores depth func, blending, texgen and texturing, so the next
        // record starts from the first pass's state.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glCallList(r->envList);
        // Without whole passes the pass list holds only state, so the shared or own geometry is
        // drawn again under it.
        if (!r->wholePasses)
            glCallList(r->geometryList);
        glPopAttrib();
    }
    if (!m_separateSpecular && r->specularList) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glCallList(r->specularList);
        if (!r->wholePasses)
            glCallList(r->geometryList);
        glPopAttrib();
    }
}

void CGLResourceCache::QueueLists(Record& r)
{
    if (r.sharedGeometry)
        ReleaseSharedGeometry(r);
    if (r.sharedMaterial)
        ReleaseSharedMaterial(r);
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
    ReleaseModelTextures();
}

void CGLResourceCache::ReleaseModelTextures()
{
    // A texture is gone only when it was made for a model and that model's last shared_ptr has
    // been released.
    const auto gone = [](const TextureEntry& t) { return t.ofModel && t.model.expired(); };
    for (const auto& [key, t] : m_textures) {
        if (!gone(t))
            continue;
        glDeleteTextures(1, &t.name);
        CImageBudget::Get().Release(t.bytes);
    }
    // Erasing in a separate pass keeps the loop above from iterating a map it changes.
    std::erase_if(m_textures, [&gone](const auto& entry) { return gone(entry.second); });
}

void CGLResourceCache::ReleaseAll()
{
    m_nextRecord = 0;
    ++m_generation;
    for (auto& [number, r] : m_records)
        QueueLists(r);
    m_records.clear();
    // Queued lists are deleted first; FlushDeleted also drops the textures of gone models and
    // repays their bytes, so the loop below sees only live textures.
    FlushDeleted();
    for (const auto& [key, t] : m_textures)
        glDeleteTextures(1, &t.name);
    ForgetTextures();
}

unsigned CGLResourceCache::TextureForImage(const CCachedImage* image)
{
    if (!image)
        return 0;
    if (auto t = m_textures.find(image); t != m_textures.end()) {
        // The serial tells a live image from a new one allocated at a freed image's address.
        if (t->second.serial == image->GetSerial())
            return t->second.name;
        // Another image now lives where a freed one was: its texture is stale.
        glDeleteTextures(1, &t->second.name);
        CImageBudget::Get().Release(t->second.bytes);
        m_textures.erase(t);
    }
    return MakeTexture(image, image->GetSerial(), image->GetWidth(), image->GetHeight(), image->GetComponents(),
                       image->GetPixels());
}

std::int64_t CGLResourceCache::UploadMipmaps(int width, int height, int components, const unsigned char* pixels)
{
    // The mipmaps below the image add a third to it.
    const std::int64_t bytes = std::int64_t(width) * height * components * 4 / 3;
    if (!CImageBudget::Get().Reserve(bytes))
        return 0;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows are packed without padding
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, components == 3 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels);
    glPopClientAttrib();
    return bytes;
}

unsigned CGLResourceCache::TextureForModelTexture(const Texture* texture, float& sScale, float& tScale,
                                                  const std::shared_ptr<const void>& model)
{
    if (!texture)
        return 0;
    // A procedural image is rendered when its shape is built; made earlier, the texture would keep
    // the empty image for good.
    if (texture->kind == TEXTURE_PROCEDURAL && !texture->rendered)
        return 0;
    if (auto t = m_textures.find(texture); t != m_textures.end()) {
        // An entry made without a model, or whose model still lives, is reused with its stored
        // scales.
        if (!t->second.ofModel || !t->second.model.expired()) {
            sScale = t->second.sScale;
            tScale = t->second.tScale;
            return t->second.name;
        }
        // A gone model's texture had this address: it is stale.
        glDeleteTextures(1, &t->second.name);
        CImageBudget::Get().Release(t->second.bytes);
        m_textures.erase(t);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    float s = 1.0f, t = 1.0f;
    std::int64_t bytes = 0;
    const int width = texture->width, height = texture->height, components = texture->components;
    const unsigned char* pixels = texture->pixels.get();
    // Only 3 and 4 components have a pixel layout that OpenGL can read from these buffers.
    if (pixels && width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
        (components == 3 || components == 4)) {
        const int w = power_of_two(width), h = power_of_two(height);
        // The scales give the part of the padded texture the image fills: 300 wide padded to 512
        // gives s ≈ 0.586.
        s = float(width) / float(w);
        t = float(height) / float(h);
        // A copy is also made at exact powers of two when the image was decoded, because its rows
        // must be turned upside down.
        if (w != width || h != height || texture->decoded) {
            const std::size_t row = std::size_t(width) * std::size_t(components);
            const std::size_t stride = std::size_t(w) * std::size_t(components);
            // The padded copy is a moment's work memory, charged while it lives.
            const std::int64_t copyBytes = std::int64_t(stride) * h;
            // If the budget cannot afford the copy, bytes stays 0 and the texture is left without
            // image.
            if (CImageBudget::Get().Reserve(copyBytes)) {
                // The padding right of each row and below the last row stays zero.
                std::vector<unsigned char> padded(stride * std::size_t(h), 0);
                for (int y = 0; y < height; ++y) {
                    const int from = texture->decoded ? height - 1 - y : y;
                    std::memcpy(&padded[std::size_t(y) * stride], pixels + std::size_t(from) * row, row);
                }
                bytes = UploadMipmaps(w, h, components, padded.data());
                CImageBudget::Get().Release(copyBytes);
            }
        } else {
            bytes = UploadMipmaps(w, h, components, pixels);
        }
    }
    // The entry is stored even when no image was uploaded, so the same texture is not tried again
    // while the entry lives.
    m_textures[texture] = {texture, 0, name, s, t, bytes, model, model != nullptr};
    sScale = s;
    tScale = t;
    return name;
}

unsigned CGLResourceCache::MakeTexture(const void* key, std::uint64_t serial, int width, int height, int components,
                                       const unsigned char* pixels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::int64_t bytes = 0;
    // Image sides are not padded or checked against kMaxTextureSide here.
    if (pixels && width > 0 && height > 0 && (components == 3 || components == 4))
        bytes = UploadMipmaps(width, height, components, pixels);
    // Scales are 1 and there is no model, so only a changed serial in TextureForImage replaces
    // this entry.
    m_textures[key] = {key, serial, name, 1.0f, 1.0f, bytes, {}, false};
    return name;
}
