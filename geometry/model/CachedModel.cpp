/*
 * Stores the cache name and a weak, non-owning reference to the model.
 */
#include "geometry/model/CachedModel.h"

CCachedModel::CCachedModel(const std::string& name, const std::shared_ptr<CQEMReader>& model)
    : m_name(name), m_model(model)
{
}

CCachedModel::~CCachedModel() = default;
