#pragma once

#include <memory>
#include <string>

#include "geometry/model/QEMReader.h"

// A loaded model shared through the model cache under the URL it was requested by. The holders
// (geometries, volumes, their drawables) own the model together; the cache only finds it again
// while one of them keeps it, and the model with its images goes with the last of them.
class CCachedModel {
public:
    CCachedModel(const std::string& name, const std::shared_ptr<CQEMReader>& model);
    CCachedModel(const CCachedModel&) = delete;
    CCachedModel& operator=(const CCachedModel&) = delete;
    virtual ~CCachedModel();

    const std::string& GetName() const { return m_name; }
    // The model, or null once no holder keeps it.
    std::shared_ptr<CQEMReader> GetModel() const { return m_model.lock(); }
    // How many holders keep the model.
    int GetRefCount() const { return int(m_model.use_count()); }

private:
    std::string m_name;
    std::weak_ptr<CQEMReader> m_model;
};
