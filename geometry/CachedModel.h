#pragma once

#include <memory>
#include <string>

#include "geometry/QEMReader.h"

// A loaded model shared through the model cache under the URL it was requested by.
class CCachedModel {
public:
    CCachedModel(const std::string& name, std::unique_ptr<CQEMReader> model);
    CCachedModel(const CCachedModel&) = delete;
    CCachedModel& operator=(const CCachedModel&) = delete;
    virtual ~CCachedModel();

    const std::string& GetName() const { return m_name; }
    CQEMReader* GetModel() const { return m_model.get(); }
    int GetRefCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }

private:
    int m_refCount = 1;
    std::string m_name;
    std::unique_ptr<CQEMReader> m_model;
};
