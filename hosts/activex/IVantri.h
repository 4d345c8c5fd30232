#pragma once

// IVantri: the dual interface through which page scripts drive the control. Its entries follow
// IDispatch's in dispatch-id order, a property's get accessor before its put accessor; the
// table in VantriTypeLib.cpp describes the same 43 functions for GetIDsOfNames and Invoke.

#include "platform/com/Dispatch.h"

class IVantri : public IDispatch {
public:
    virtual HRESULT get_URL(BSTR* pVal) = 0;                         // 1
    virtual HRESULT put_URL(BSTR newVal) = 0;
    virtual HRESULT DisplayScene() = 0;                              // 2
    virtual HRESULT get_HREF(BSTR* pVal) = 0;                        // 3
    virtual HRESULT put_HREF(BSTR newVal) = 0;
    virtual HRESULT DisplaySolid() = 0;                              // 4
    virtual HRESULT DisplayWireframe() = 0;                          // 5
    virtual HRESULT ZoomIn() = 0;                                    // 6
    virtual HRESULT ZoomOut() = 0;                                   // 7
    virtual HRESULT IncreaseTesselation(BSTR nodeId) = 0;            // 8
    virtual HRESULT DecreaseTesselation(BSTR nodeId) = 0;            // 9
    virtual HRESULT get_RENDERER(BSTR* pVal) = 0;                    // 10
    virtual HRESULT put_RENDERER(BSTR newVal) = 0;
    virtual HRESULT get_BACKCOLOR(BSTR* pVal) = 0;                   // 11
    virtual HRESULT put_BACKCOLOR(BSTR newVal) = 0;
    virtual HRESULT get_SHOWSTATS(BSTR* pVal) = 0;                   // 12
    virtual HRESULT put_SHOWSTATS(BSTR newVal) = 0;
    virtual HRESULT get_FRAMESPERSECOND(float* pVal) = 0;            // 13
    virtual HRESULT put_FRAMESPERSECOND(float newVal) = 0;
    virtual HRESULT get_TRIANGLESPERSECOND(float* pVal) = 0;         // 14
    virtual HRESULT put_TRIANGLESPERSECOND(float newVal) = 0;
    virtual HRESULT get_ANIMATION(BSTR* pVal) = 0;                   // 15
    virtual HRESULT put_ANIMATION(BSTR newVal) = 0;
    virtual HRESULT get_EXAMINER(BSTR* pVal) = 0;                    // 16
    virtual HRESULT put_EXAMINER(BSTR newVal) = 0;
    virtual HRESULT get_CONTEXTMENU(BSTR* pVal) = 0;                 // 17
    virtual HRESULT put_CONTEXTMENU(BSTR newVal) = 0;
    virtual HRESULT get_XMLID(BSTR* pVal) = 0;                       // 18
    virtual HRESULT put_XMLID(BSTR newVal) = 0;
    virtual HRESULT UpdateXMLNode(BSTR nodeId) = 0;                  // 19
    virtual HRESULT RemoveXMLNode(BSTR nodeId) = 0;                  // 20
    virtual HRESULT UpdateXMLNodeAttr(BSTR nodeId, BSTR attrName, BSTR attrValue) = 0; // 21
    virtual HRESULT GetAttribute(BSTR nodeId, BSTR attrName, BSTR* attrValue) = 0;     // 22
    virtual HRESULT VTSetAttribute(BSTR nodeId, BSTR attributeName, BSTR attributeValue) = 0; // 23
    virtual HRESULT VTAppendChild(BSTR parentId, BSTR nodeId) = 0;   // 24
    virtual HRESULT VTCreateNode(BSTR nodeType, BSTR nodeId) = 0;    // 25
    virtual HRESULT VTGetAttribute(BSTR nodeId, BSTR attrName, BSTR* attrValue) = 0;   // 26
    virtual HRESULT VTRemoveNode(BSTR nodeId) = 0;                   // 27
    virtual HRESULT VTUpdateNode(BSTR nodeId) = 0;                   // 28
    virtual HRESULT VTUpdateNodeAttribute(BSTR nodeId, BSTR attrName, BSTR attrValue) = 0; // 29
    virtual HRESULT VTSetSource(BSTR source) = 0;                    // 30
    virtual HRESULT VTGetExtraParam(BSTR nodeId, BSTR param, BSTR* value) = 0;         // 31
    virtual HRESULT VTSetExtraParam(BSTR parent, BSTR paramName, BSTR paramText) = 0;  // 32

protected:
    ~IVantri() = default;
};
