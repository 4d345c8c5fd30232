#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "math/Color.h"

class CAppearance;
class CCachedImage;
class CEnvMap;
struct Material;
struct Texture;

// The OpenGL objects of one rendering context for the geometry drawables: numbered records, each
// with the display lists that draw one piece of geometry with one material (material list,
// geometry list, and the extra passes for an environment map and for the specular highlight; a
// model's instance compiles all of its pieces and materials into its first record's lists), and
// the textures made from images, shared by image.
//
// Every operation that issues OpenGL calls needs the cache's context current; the renderer
// guarantees it. Records returned while the context may not be current (a drawable deleted with
// its solid outside a frame) only queue their lists, which FlushDeleted frees at the next
// operation the renderer makes with its context current.
class CGLResourceCache {
public:
    // Reads the extension string of the current context and, when the context has separate
    // specular colours, switches the light model to them.
    CGLResourceCache();
    CGLResourceCache(const CGLResourceCache&) = delete;
    CGLResourceCache& operator=(const CGLResourceCache&) = delete;
    // Releases everything when the context can be made current; otherwise the objects go with the
    // context.
    ~CGLResourceCache();

    // How to make the cache's context current (the renderer's MakeCurrent). Without it the cache
    // counts on its creator's context being current when it is destroyed.
    void SetContext(std::function<bool()> makeCurrent) { m_makeCurrent = std::move(makeCurrent); }
    // For those that hold OpenGL state of the context outside a frame (a light node given back
    // when its solid is deleted): true when the context is current now.
    bool MakeContextCurrent();
    // Forgets every record and texture without OpenGL calls, for a context that is gone.
    void Abandon();

    // n new records; the first number. Numbers restart at 0 after ReleaseAll, which also starts a
    // new generation: a drawable returns its range only to the generation it took it from.
    int AllocateRecords(int n);
    unsigned GetGeneration() const { return m_generation; }
    bool HasRecord(int number) const { return m_records.count(number) != 0; }
    // The material and geometry lists of a record (0 = none); false for an unknown number.
    bool GetRecordLists(int number, unsigned& materialList, unsigned& geometryList) const;
    int GetRecordCount() const { return int(m_records.size()); }

    // Opens the record's geometry list for compiling (made on first use); EndGeometryList ends it.
    void BeginGeometryList(int number);
    void EndGeometryList();

    // What a primitive's geometry list draws: a shape code and the numbers that size and tessellate
    // it. Equal keys draw equal geometry.
    struct GeometryKey {
        int shape = 0;
        std::array<float, 4> sizes{};
        auto operator<=>(const GeometryKey&) const = default;
    };
    // Gives the record the geometry list of every record with an equal key, compiled by `compile`
    // when no record has it yet; the list goes when its last record does. A key with a size that
    // is not finite gets a list of the record's own.
    void UseSharedGeometry(int number, const GeometryKey& key, const std::function<void()>& compile);
    int GetSharedGeometryCount() const { return int(m_sharedGeometry.size()); }
    // The material list of a primitive, and its environment and specular passes. Without an
    // environment map the list is shared by every record whose material is equal (a scene's many
    // solids of one colour draw with one list); it goes when its last record does.
    void BuildMaterialList(int number, const CAppearance& appearance, const CEnvMap* envMap);
    int GetSharedMaterialCount() const { return int(m_sharedMaterials.size()); }
    // One model material as a model's lists set it (glowing in `colour` when all of its red, green
    // and blue are non-zero): its textures, made now (no texture can be made while a list is
    // compiled), and for a textured material the part of the texture the image fills. `model`
    // owns the material: its texture goes once the model has gone, and the record keeps a pointer
    // to the material.
    struct ModelMaterial {
        const Material* material = nullptr;
        Color colour;
        unsigned texture = 0;
        bool env = false;
        unsigned envTexture = 0;
        float envTransparency = 0.0f;
        float sScale = 1.0f;
        float tScale = 1.0f;
    };
    ModelMaterial PrepareModelMaterial(const Material& material, const Color& colour, const CEnvMap* envMap,
                                       const std::shared_ptr<const void>& model = nullptr);
    // Into the list being compiled: the state the material sets, and the state of its extra pass
    // (the environment map, or with `specular` the specular highlight); false, setting nothing,
    // when it has no such pass.
    void EmitModelMaterial(const ModelMaterial& material) const;
    bool EmitModelPass(const ModelMaterial& material, bool specular) const;
    // Opens the record's environment-map (or specular) list for compiling whole passes, state and
    // geometry together, which the record draws without its geometry list; EndGeometryList ends it.
    void BeginPassList(int number, bool specular);
    // Material list, geometry list, then the extra passes over the same geometry.
    void DrawRecord(int number);
    // Forgets the records; their lists are freed at the next FlushDeleted.
    void DeleteRecords(int first, int count);
    // Frees every record's lists and every texture; numbers restart at 0.
    void ReleaseAll();
    // Frees the lists of records deleted since the last call, and the textures of models that have
    // gone.
    void FlushDeleted();

    bool HasSeparateSpecular() const { return m_separateSpecular != 0; }
    int GetTextureCount() const { return int(m_textures.size()); }

    // The texture of a decoded image, made once: 3 components as RGB, 4 as RGBA, any other count a
    // texture without image.
    //
    // Every texture image (with its mipmaps) is charged to the image budget while the texture
    // exists; one the budget cannot afford gives a texture without image.
    unsigned TextureForImage(const CCachedImage* image);
    // The texture of a model texture, made once, padded to powers of two (turned upside down when
    // a JPEG was decoded into it); sScale and tScale receive the part the image fills. With a
    // model, the texture lives while the model does: a later texture may take a freed one's
    // address.
    unsigned TextureForModelTexture(const Texture* texture, float& sScale, float& tScale,
                                    const std::shared_ptr<const void>& model = nullptr);
    // The largest side a model texture is padded to; larger ones get no image.
    static constexpr int kMaxTextureSide = 1 << 12;

    // Test hook: what the cache decided about separate specular colours, as a context without the
    // extension would.
    void SetSeparateSpecular(bool on) { m_separateSpecular = on ? 1 : 0; }

    // OpenGL clamps a specular exponent to [0, 128]; a larger one is an error.
    static float ClampShininess(float exponent);

    // Builds the mipmaps of the bound texture (3 or 4 components, rows packed) when the image
    // budget affords them and its mipmaps; the bytes charged, 0 when refused.
    static std::int64_t UploadMipmaps(int width, int height, int components, const unsigned char* pixels);

private:
    // What a primitive's material list sets: colour and opacity, specular and shininess.
    struct MaterialKey {
        std::array<float, 6> values{};
        auto operator<=>(const MaterialKey&) const = default;
    };
    struct Record {
        int number = 0;
        unsigned envTexture = 0;
        unsigned materialList = 0;
        unsigned geometryList = 0;
        unsigned envList = 0;
        unsigned specularList = 0;
        bool sharedGeometry = false; // geometryList belongs to m_sharedGeometry under `key`
        GeometryKey key;
        bool sharedMaterial = false; // materialList belongs to m_sharedMaterials under `materialKey`
        MaterialKey materialKey;
        bool wholePasses = false; // envList and specularList hold their geometry (BeginPassList)
    };
    struct SharedList {
        unsigned list = 0;
        int users = 0;
    };
    struct TextureEntry {
        const void* key;
        std::uint64_t serial; // of an image: a freed image's address may come back for another
        unsigned name;
        float sScale;
        float tScale;
        std::int64_t bytes; // charged to the image budget
        std::weak_ptr<const void> model; // of a model texture, when given
        bool ofModel = false;
    };

    Record* Find(int number);
    unsigned MakeTexture(const void* key, std::uint64_t serial, int width, int height, int components,
                         const unsigned char* pixels);
    void ForgetTextures();
    // Deletes the textures of models that have gone, giving their bytes back.
    void ReleaseModelTextures();
    // Queues the record's own lists; its shared geometry list only when no other record uses it.
    void QueueLists(Record& record);
    // A record lets go of its shared list, which goes when no other record uses it.
    template <class Key>
    void ReleaseShared(std::map<Key, SharedList>& lists, const Key& key, unsigned& list, bool& shared);
    void ReleaseSharedGeometry(Record& record);
    void ReleaseSharedMaterial(Record& record);
    // Extra passes over the geometry: the environment map blended over the first pass, and the
    // specular highlight added to it.
    void BuildEnvPass(Record& record, const float ambient[3], const float diffuse[3], const float specular[3],
                      float shininess, float transparency);
    void BuildSpecularPass(Record& record, const float specular[3], float shininess);
    // What the passes' lists hold, into the list being compiled.
    static void EmitEnvPass(unsigned envTexture, const float ambient[3], const float diffuse[3], const float specular[3],
                            float shininess, float transparency);
    static void EmitSpecularPass(const float specular[3], float shininess);

    int m_nextRecord = 0;
    unsigned m_generation = 0;
    std::unordered_map<int, Record> m_records;
    // By image or model texture: found at once however many textures a model's materials make.
    std::unordered_map<const void*, TextureEntry> m_textures;
    unsigned char m_separateSpecular = 0;
    std::vector<unsigned> m_deadLists;
    std::map<GeometryKey, SharedList> m_sharedGeometry;
    std::map<MaterialKey, SharedList> m_sharedMaterials;
    std::function<bool()> m_makeCurrent;
};
