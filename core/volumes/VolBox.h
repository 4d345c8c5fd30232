#pragma once

#include "core/volumes/Vol.h"

class CVolBox : public CVol {
public:
    explicit CVolBox(const char* name);
    ~CVolBox() override;

    std::string GetAttribute(const std::string& name) override;
    // The eight corners; nothing when all three lengths are below 0.01.
    void BuildKitShape(CSolid* owner) override;

    void SetLengthX(float v) { m_lengthX = v; }
    void SetLengthY(float v) { m_lengthY = v; }
    void SetLengthZ(float v) { m_lengthZ = v; }
    void SetSize(float x, float y, float z) { m_lengthX = x; m_lengthY = y; m_lengthZ = z; }
    float GetLengthX() const { return m_lengthX; }
    float GetLengthY() const { return m_lengthY; }
    float GetLengthZ() const { return m_lengthZ; }

private:
    float m_lengthX = 1.0f;
    float m_lengthY = 1.0f;
    float m_lengthZ = 1.0f;
};
