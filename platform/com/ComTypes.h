/*
 * Defines the integer, character and string aliases, the HRESULT codes with their success tests,
 * GUIDs with equality, and the size and rectangle structures that the COM headers build on. Each
 * HRESULT is written as its unsigned bit pattern and converted, so a code with the top bit set is
 * negative and counts as a failure.
 */
#pragma once

// The COM and Automation basics the control and its container are written against: result
// codes, GUIDs, wide characters and the small integer types. Interfaces are C++ abstract
// classes; everything lives in one process, so no binary layout beyond C++'s own is promised.

#include "platform/win32/Win32Types.h"

#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using ULONG_PTR = std::uintptr_t;
using USHORT = std::uint16_t;
using FLOAT = float;
using DOUBLE = double;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// Keeps the 32-bit pattern, so 0x80004005 becomes a negative number as the signed HRESULT.
constexpr HRESULT hresult_from_bits(std::uint32_t bits) { return HRESULT(bits); }

constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so SUCCEEDED holds for it too; a caller that must tell it apart from S_OK
// has to compare with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult_from_bits(0x80004001u);
constexpr HRESULT E_NOINTERFACE = hresult_from_bits(0x80004002u);
constexpr HRESULT E_POINTER = hresult_from_bits(0x80004003u);
constexpr HRESULT E_ABORT = hresult_from_bits(0x80004004u);
constexpr HRESULT E_FAIL = hresult_from_bits(0x80004005u);
constexpr HRESULT E_UNEXPECTED = hresult_from_bits(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = hresult_from_bits(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = hresult_from_bits(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = hresult_from_bits(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult_from_bits(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult_from_bits(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = hresult_from_bits(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = hresult_from_bits(0x80040151u);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult_from_bits(0x80040154u);
constexpr HRESULT SELFREG_E_TYPELIB = hresult_from_bits(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = hresult_from_bits(0x80040201u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult_from_bits(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult_from_bits(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult_from_bits(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult_from_bits(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult_from_bits(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = hresult_from_bits(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = hresult_from_bits(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = hresult_from_bits(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = hresult_from_bits(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult_from_bits(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult_from_bits(0x8002000Fu);
constexpr HRESULT OLE_E_NOCONNECTION = hresult_from_bits(0x80040004u);
constexpr HRESULT OLE_E_NOTRUNNING = hresult_from_bits(0x80040005u);

// Only the sign is tested: 0 and 1 succeed, and every error code above has the top bit set and so
// fails.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The fields follow the braced text's groups: 8, 4 and 4 hex digits, then eight bytes.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    // Compares field by field rather than bytewise, so layout and padding play no part.
    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// All zeros; IID_NULL is the same value.
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_NULL = GUID_NULL;

struct SIZEL {
    LONG cx;
    LONG cy;
};

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using LPCRECT = const RECT*;
using LPRECT = RECT*;
