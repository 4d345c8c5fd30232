#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/PropertyBag.h"

// The <param> elements of an <object>, as the property bag the control loads its properties
// from: names compare without regard to case; values are texts (VT_BSTR), converted to the type
// the reader asks for.
class CParamBag final : public IPropertyBag {
public:
    static ComPtr<IPropertyBag> Create(std::vector<std::pair<std::string, std::string>> params);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    HRESULT Write(LPCOLESTR name, VARIANT* value) override;

private:
    explicit CParamBag(std::vector<std::pair<std::string, std::string>> params) : m_params(std::move(params)) {}
    ~CParamBag() = default;

    ULONG m_refs = 1;
    std::vector<std::pair<std::string, std::string>> m_params;
};
