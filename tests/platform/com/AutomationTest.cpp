/*
 * Checks the COM automation layer. It covers braced GUID text both ways, length-prefixed BSTRs
 * converted through Windows-1252, and VariantChangeType with its rounding and error codes. It also
 * checks that VariantCopy and VariantClear keep interface reference counts balanced. Each VARIANT
 * made here is cleared once, and a copy owns its own BSTR.
 */
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Guid, ParsesAndFormatsTheBracedForm)
{
    // Parsing ignores hex case, while formatting always writes upper case.
    auto g = guid_from_string("{a6ef9860-C720-11d0-9337-00A0C90DCAA9}");
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, IID_IDispatchEx);
    EXPECT_EQ(guid_to_string(*g), "{A6EF9860-C720-11D0-9337-00A0C90DCAA9}");

    // Rejected in turn: an empty string, missing braces, a missing closing brace, a non-hex digit,
    // a misplaced dash and trailing whitespace.
    for (const char* bad : {"", "A6EF9860-C720-11D0-9337-00A0C90DCAA9", "{A6EF9860-C720-11D0-9337-00A0C90DCAA9",
                            "{A6EF9860-C720-11D0-9337-00A0C90DCAAG}", "{A6EF9860C720-11D0-9337-00A0C90DCAA9A}",
                            "{A6EF9860-C720-11D0-9337-00A0C90DCAA9} "})
        EXPECT_FALSE(guid_from_string(bad)) << bad;

    CLSID c{};
    EXPECT_EQ(CLSIDFromString(u"{00020400-0000-0000-C000-000000000046}", &c), S_OK);
    EXPECT_EQ(c, IID_IDispatch);
    // A non-ASCII character in the UTF-16 text gives E_INVALIDARG.
    EXPECT_EQ(CLSIDFromString(u"{00020400-0000-0000-C000-00000000004\u00e9}", &c), E_INVALIDARG);
    OLECHAR buf[39];
    // The buffer needs 38 characters plus the terminator. With room for 38 it returns 0, and with
    // 39 it returns 39, counting the terminator.
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, buf, 38), 0);
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{00020400-0000-0000-C000-000000000046}");
}

TEST(Bstr, IsLengthPrefixedAndHoldsEmbeddedZeros)
{
    BstrPtr b(SysAllocStringLen(u"a\0b", 3));
    ASSERT_TRUE(b);
    EXPECT_EQ(SysStringLen(b.get()), 3u);
    // The byte length is two per UTF-16 unit: 3 characters give 6 bytes. The embedded zero counts,
    // and a terminator follows.
    EXPECT_EQ(SysStringByteLen(b.get()), 6u);
    EXPECT_EQ(b.get()[3], 0);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(bstr_to_ansi(nullptr), "");
    // A length above kBstrMaxLength is refused with null rather than allocated.
    EXPECT_EQ(SysAllocStringLen(nullptr, kBstrMaxLength + 1), nullptr);
}

TEST(Bstr, NarrowTextGoesThroughWindows1252)
{
    std::string ansi = "caf\xe9 \x80 \x93x\x94";
    BstrPtr b = make_bstr(ansi);
    // The high bytes map through Windows-1252: 0x80 is the euro sign, 0x93 and 0x94 are curly
    // quotes, and 0xE9 is é.
    EXPECT_EQ(bstr_view(b.get()), u"caf\u00e9 \u20ac \u201cx\u201d");
    EXPECT_EQ(bstr_to_ansi(b.get()), ansi);
    BstrPtr outside(SysAllocString(u"\u4e2d\u00ff"));
    // A character with no Windows-1252 byte becomes '?', while U+00FF maps straight to 0xFF.
    EXPECT_EQ(bstr_to_ansi(outside.get()), "?\xff");
}

// Returns a VT_BSTR VARIANT that owns a fresh BSTR; the caller must VariantClear it.
VARIANT bstr_variant(const char* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstr_from_ansi(text);
    return v;
}

TEST(Variant, ChangesTypeBetweenTextAndNumbers)
{
    struct Case {
        const char* text;
        VARTYPE to;
        HRESULT hr;
        double value;
    };
    const Case cases[] = {
        {"42", VT_I4, S_OK, 42},
        {"  -7 ", VT_I4, S_OK, -7},
        {"2.5", VT_I4, S_OK, 2},   // half to even
        {"3.5", VT_I4, S_OK, 4},
        {"1.25", VT_R4, S_OK, 1.25},
        {"+0.5", VT_R4, S_OK, 0.5},
        {"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"", VT_R4, DISP_E_TYPEMISMATCH, 0},
        {"nan", VT_R4, DISP_E_TYPEMISMATCH, 0},
        {"3000000000", VT_I4, DISP_E_OVERFLOW, 0},
        {"1e39", VT_R4, DISP_E_OVERFLOW, 0},
    };
    for (const auto& c : cases) {
        VARIANT src = bstr_variant(c.text);
        VARIANT dst;
        VariantInit(&dst);
        EXPECT_EQ(VariantChangeType(&dst, &src, 0, c.to), c.hr) << c.text;
        if (c.hr == S_OK) {
            EXPECT_EQ(dst.vt, c.to);
            EXPECT_EQ(c.to == VT_I4 ? double(dst.lVal) : double(dst.fltVal), c.value) << c.text;
        } else {
            // On any failure the destination is left VT_EMPTY rather than half converted.
            EXPECT_EQ(dst.vt, VT_EMPTY) << c.text;
        }
        VariantClear(&src);
        VariantClear(&dst);
    }

    VARIANT f;
    VariantInit(&f);
    f.vt = VT_R4;
    f.fltVal = 1.5f;
    // Source and destination are the same VARIANT; the float turns into its shortest text, "1.5".
    EXPECT_EQ(VariantChangeType(&f, &f, 0, VT_BSTR), S_OK); // in place
    EXPECT_EQ(f.vt, VT_BSTR);
    EXPECT_EQ(bstr_to_ansi(f.bstrVal), "1.5");
    VariantClear(&f);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x4003; // by reference: not a type this layer knows
    EXPECT_EQ(VariantChangeType(&f, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
}

// Counts references, to see VARIANT copies and clears keep them balanced.
class Counted final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    // Starts at 1 for the stack owner. Release never deletes, because the object lives on the
    // stack.
    ULONG refs = 1;
};

TEST(Variant, CopyAndClearOwnWhatTheyHold)
{
    Counted obj;
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_DISPATCH;
    a.pdispVal = &obj;
    // Now 2: one for the stack owner and one for the VARIANT a. VariantCopy into b then adds the
    // third.
    obj.AddRef();
    {
        ScopedVariant b;
        ASSERT_EQ(VariantCopy(b.get(), &a), S_OK);
        EXPECT_EQ(obj.refs, 3u);
        VARIANT text = bstr_variant("x");
        ASSERT_EQ(VariantCopy(b.get(), &text), S_OK); // releases the interface it held
        EXPECT_EQ(obj.refs, 2u);
        // The copy duplicates the BSTR instead of sharing the pointer, so each VARIANT can be
        // cleared on its own.
        EXPECT_NE(b->bstrVal, text.bstrVal);
        VariantClear(&text);
    }
    VariantClear(&a);
    // Back to 1 because b's scope end and the clear of a each released one reference.
    EXPECT_EQ(obj.refs, 1u);
    EXPECT_EQ(a.vt, VT_EMPTY);
}

} // namespace
