#include "geometry/CachedModel.h"

#include <utility>

CCachedModel::CCachedModel(const std::string& name, std::unique_ptr<CQEMReader> model)
    : m_name(name), m_model(std::move(model))
{
}

CCachedModel::~CCachedModel() = default;
