#pragma once

#include <string>

#include "core/SceneElement.h"
#include "geometry/images/CachedImage.h"

class CGeom;

// An environment-map texture of a geometry, owned by that geometry.
class CEnvMap : public CSceneElement {
public:
    CEnvMap();
    ~CEnvMap() override;

    std::string GetAttribute(const std::string& name) override;

    void SetUrl(const char* url) { m_url = url ? url : ""; }
    const std::string& GetUrl() const { return m_url; }
    void SetTypeMap(const char* text) { m_typeMap = text ? text : ""; }
    const std::string& GetTypeMap() const { return m_typeMap; }
    // Taken only in [0, 1].
    void SetTransparency(float v);
    float GetTransparency() const { return m_transparency; }
    // The image belongs to the image cache; the map holds one reference to it, given back when the
    // image is replaced or the map goes.
    void SetImage(CImageRef image) { m_image = std::move(image); }
    CCachedImage* GetImage() const { return m_image.get(); }
    void SetOwnerGeometry(CGeom* geometry) { m_ownerGeometry = geometry; }
    CGeom* GetOwnerGeometry() const { return m_ownerGeometry; }

private:
    CImageRef m_image;
    CGeom* m_ownerGeometry = nullptr;
    std::string m_typeMap;
    float m_transparency = 1.0f;
    std::string m_url;
};
