#pragma once

// The control's type library as a compiled-in table (library MYVantriCtlLib, coclass CVantriCtl,
// interface IVantri with 43 functions in 32 dispatch ids), the call of each function on an
// IVantri, and the registry script the server applies.

#include <cstddef>
#include <span>

#include "hosts/activex/IVantri.h"
#include "platform/com/TypeLibrary.h"

constexpr std::size_t kVantriFunctionCount = 43;
constexpr DISPID kVantriLastDispId = 32;

const TypeLibraryDesc& vantri_type_library();
const InterfaceDesc& vantri_interface();

// Calls function `index` of the table on `target` with the converted arguments; its result goes
// to the call's result slot.
HRESULT vantri_call(IVantri& target, std::size_t index, DispatchCall& call);

// The registry script (resource REGISTRY 102), with %MODULE% for the server's file.
const char* vantri_registry_script();
