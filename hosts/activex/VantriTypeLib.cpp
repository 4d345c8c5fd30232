#include "hosts/activex/VantriTypeLib.h"

#include "hosts/activex/VantriCtlIds.h"

namespace {

constexpr ParamDesc kGetText[] = {{"pVal", VT_BSTR, true}};
constexpr ParamDesc kPutText[] = {{"", VT_BSTR, false}};
constexpr ParamDesc kGetRate[] = {{"pVal", VT_R4, true}};
constexpr ParamDesc kPutRate[] = {{"", VT_R4, false}};
constexpr ParamDesc kNode[] = {{"nodeId", VT_BSTR, false}};
constexpr ParamDesc kNodeAttrValue[] = {{"nodeId", VT_BSTR, false}, {"attrName", VT_BSTR, false}, {"attrValue", VT_BSTR, false}};
constexpr ParamDesc kNodeAttrResult[] = {{"nodeId", VT_BSTR, false}, {"attrName", VT_BSTR, false}, {"attrValue", VT_BSTR, true}};
constexpr ParamDesc kSetAttribute[] = {{"nodeId", VT_BSTR, false}, {"attributeName", VT_BSTR, false}, {"attributeValue", VT_BSTR, false}};
constexpr ParamDesc kAppendChild[] = {{"parentId", VT_BSTR, false}, {"nodeId", VT_BSTR, false}};
constexpr ParamDesc kCreateNode[] = {{"nodeType", VT_BSTR, false}, {"nodeId", VT_BSTR, false}};
constexpr ParamDesc kSource[] = {{"source", VT_BSTR, false}};
constexpr ParamDesc kGetExtra[] = {{"nodeId", VT_BSTR, false}, {"param", VT_BSTR, false}, {"value", VT_BSTR, true}};
constexpr ParamDesc kSetExtra[] = {{"parent", VT_BSTR, false}, {"paramName", VT_BSTR, false}, {"paramText", VT_BSTR, false}};

constexpr FuncKind G = FuncKind::PropertyGet;
constexpr FuncKind P = FuncKind::PropertyPut;
constexpr FuncKind M = FuncKind::Method;

// In vtable order; vantri_call below follows the same order.
constexpr FuncDesc kFunctions[kVantriFunctionCount] = {
    {1, "URL", G, "property URL", kGetText},
    {1, "URL", P, "property URL", kPutText},
    {2, "DisplayScene", M, "method DisplayScene", {}},
    {3, "HREF", G, "property HREF", kGetText},
    {3, "HREF", P, "property HREF", kPutText},
    {4, "DisplaySolid", M, "method DisplaySolid", {}},
    {5, "DisplayWireframe", M, "method DisplayWireframe", {}},
    {6, "ZoomIn", M, "method zoomIn", {}},
    {7, "ZoomOut", M, "method zoomOut", {}},
    {8, "IncreaseTesselation", M, "method IncreaseTesselation", kNode},
    {9, "DecreaseTesselation", M, "method DecreaseTesselation", kNode},
    {10, "RENDERER", G, "property RENDERER", kGetText},
    {10, "RENDERER", P, "property RENDERER", kPutText},
    {11, "BACKCOLOR", G, "property BACKCOLOR", kGetText},
    {11, "BACKCOLOR", P, "property BACKCOLOR", kPutText},
    {12, "SHOWSTATS", G, "property SHOWSTATS", kGetText},
    {12, "SHOWSTATS", P, "property SHOWSTATS", kPutText},
    {13, "FRAMESPERSECOND", G, "property FRAMESPERSECOND", kGetRate},
    {13, "FRAMESPERSECOND", P, "property FRAMESPERSECOND", kPutRate},
    {14, "TRIANGLESPERSECOND", G, "property TRIANGLESPERSECOND", kGetRate},
    {14, "TRIANGLESPERSECOND", P, "property TRIANGLESPERSECOND", kPutRate},
    {15, "ANIMATION", G, "property ANIMATION", kGetText},
    {15, "ANIMATION", P, "property ANIMATION", kPutText},
    {16, "EXAMINER", G, "property EXAMINER", kGetText},
    {16, "EXAMINER", P, "property EXAMINER", kPutText},
    {17, "CONTEXTMENU", G, "property CONTEXTMENU", kGetText},
    {17, "CONTEXTMENU", P, "property CONTEXTMENU", kPutText},
    {18, "XMLID", G, "property XMLID", kGetText},
    {18, "XMLID", P, "property XMLID", kPutText},
    {19, "UpdateXMLNode", M, "method UpdateXMLNode", kNode},
    {20, "RemoveXMLNode", M, "method RemoveXMLNode", kNode},
    {21, "UpdateXMLNodeAttr", M, "method UpdateXMLNodeAttr", kNodeAttrValue},
    {22, "GetAttribute", M, "method GetAttribute", kNodeAttrResult},
    {23, "VTSetAttribute", M, "method VTSetAttribute", kSetAttribute},
    {24, "VTAppendChild", M, "method VTAppendChild", kAppendChild},
    {25, "VTCreateNode", M, "method VTCreateNode", kCreateNode},
    {26, "VTGetAttribute", M, "method VTGetAttribute", kNodeAttrResult},
    {27, "VTRemoveNode", M, "method VTRemoveNode", kNode},
    {28, "VTUpdateNode", M, "method VTUpdateNode", kNode},
    {29, "VTUpdateNodeAttribute", M, "method VTUpdateNodeAttribute", kNodeAttrValue},
    {30, "VTSetSource", M, "method VTSetSource", kSource},
    {31, "VTGetExtraParam", M, "method VTGetExtraParam", kGetExtra},
    {32, "VTSetExtraParam", M, "method VTSetExtraParam", kSetExtra},
};

constexpr InterfaceDesc kInterface = {IID_IVantri, "IVantri", "IVantri Interface", kFunctions};
constexpr CoclassDesc kCoclass = {CLSID_CVantriCtl, "CVantriCtl", "Vantri Player Object"};
constexpr TypeLibraryDesc kLibrary = {LIBID_MYVantriCtlLib, "MYVantriCtlLib", 1, 0, 1033,
                                      "VantriCtl 1.0 Type Library", &kCoclass, &kInterface};

// The script as the module carries it; %MODULE% is the server's file.
constexpr const char* kRegistryScript = R"(HKCR
{
    CVantriCtl.CVantriCtl.1 = s 'Vantri player object'
    {
        CLSID = s '{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01}'
        'Insertable'
    }
    CVantriCtl.CVantriCtl = s 'Vantri player object'
    {
        CLSID = s '{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01}'
        CurVer = s 'CVantriCtl.CVantriCtl.1'
    }
    NoRemove CLSID
    {
        ForceRemove {3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01} = s 'Vantri player object'
        {
            ProgID = s 'CVantriCtl.CVantriCtl.1'
            VersionIndependentProgID = s 'CVantriCtl.CVantriCtl'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            ForceRemove 'Control'
            ForceRemove 'Insertable'
            ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 101'
            'MiscStatus' = s '0'
            {
                '1' = s '131473'
            }
            'TypeLib' = s '{3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A02}'
            'Version' = s '1.0'
        }
    }
}
)";

} // namespace

const TypeLibraryDesc& vantri_type_library()
{
    return kLibrary;
}

const InterfaceDesc& vantri_interface()
{
    return kInterface;
}

const char* vantri_registry_script()
{
    return kRegistryScript;
}

HRESULT vantri_call(IVantri& t, std::size_t index, DispatchCall& c)
{
    BSTR* text = &c.Result().bstrVal;
    float* rate = &c.Result().fltVal;
    switch (index) {
    case 0: return t.get_URL(text);
    case 1: return t.put_URL(c.Bstr(0));
    case 2: return t.DisplayScene();
    case 3: return t.get_HREF(text);
    case 4: return t.put_HREF(c.Bstr(0));
    case 5: return t.DisplaySolid();
    case 6: return t.DisplayWireframe();
    case 7: return t.ZoomIn();
    case 8: return t.ZoomOut();
    case 9: return t.IncreaseTesselation(c.Bstr(0));
    case 10: return t.DecreaseTesselation(c.Bstr(0));
    case 11: return t.get_RENDERER(text);
    case 12: return t.put_RENDERER(c.Bstr(0));
    case 13: return t.get_BACKCOLOR(text);
    case 14: return t.put_BACKCOLOR(c.Bstr(0));
    case 15: return t.get_SHOWSTATS(text);
    case 16: return t.put_SHOWSTATS(c.Bstr(0));
    case 17: return t.get_FRAMESPERSECOND(rate);
    case 18: return t.put_FRAMESPERSECOND(c.Float(0));
    case 19: return t.get_TRIANGLESPERSECOND(rate);
    case 20: return t.put_TRIANGLESPERSECOND(c.Float(0));
    case 21: return t.get_ANIMATION(text);
    case 22: return t.put_ANIMATION(c.Bstr(0));
    case 23: return t.get_EXAMINER(text);
    case 24: return t.put_EXAMINER(c.Bstr(0));
    case 25: return t.get_CONTEXTMENU(text);
    case 26: return t.put_CONTEXTMENU(c.Bstr(0));
    case 27: return t.get_XMLID(text);
    case 28: return t.put_XMLID(c.Bstr(0));
    case 29: return t.UpdateXMLNode(c.Bstr(0));
    case 30: return t.RemoveXMLNode(c.Bstr(0));
    case 31: return t.UpdateXMLNodeAttr(c.Bstr(0), c.Bstr(1), c.Bstr(2));
    case 32: return t.GetAttribute(c.Bstr(0), c.Bstr(1), text);
    case 33: return t.VTSetAttribute(c.Bstr(0), c.Bstr(1), c.Bstr(2));
    case 34: return t.VTAppendChild(c.Bstr(0), c.Bstr(1));
    case 35: return t.VTCreateNode(c.Bstr(0), c.Bstr(1));
    case 36: return t.VTGetAttribute(c.Bstr(0), c.Bstr(1), text);
    case 37: return t.VTRemoveNode(c.Bstr(0));
    case 38: return t.VTUpdateNode(c.Bstr(0));
    case 39: return t.VTUpdateNodeAttribute(c.Bstr(0), c.Bstr(1), c.Bstr(2));
    case 40: return t.VTSetSource(c.Bstr(0));
    case 41: return t.VTGetExtraParam(c.Bstr(0), c.Bstr(1), text);
    case 42: return t.VTSetExtraParam(c.Bstr(0), c.Bstr(1), c.Bstr(2));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}
