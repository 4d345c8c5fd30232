#pragma once

// VARIANT: the tagged value that Automation passes. Only the types the control and its page
// use are known; any other type tag is refused with DISP_E_BADVARTYPE.

#include "platform/com/ComTypes.h"

class IUnknown;
class IDispatch;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
};

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// VariantChangeType flags; none changes what this layer does.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
    };
};

using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what the value owns (the BSTR, the interface reference) and leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// `dest` is cleared first; a BSTR is copied, an interface gains a reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts among EMPTY, I4, R4, R8, BOOL and BSTR. Texts convert to numbers only when the whole
// text (blanks around it allowed) is a number, else DISP_E_TYPEMISMATCH; a number that does not
// fit the target gives DISP_E_OVERFLOW. Floats to I4 round half to even. `dest` may be `src`.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// Owns one VARIANT: cleared when destroyed.
class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&v_); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    ~ScopedVariant() { VariantClear(&v_); }

    VARIANT* get() { return &v_; }
    const VARIANT* get() const { return &v_; }
    VARIANT* operator->() { return &v_; }
    const VARIANT* operator->() const { return &v_; }

private:
    VARIANT v_;
};
