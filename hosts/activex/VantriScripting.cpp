/*
 * Implements the control's scripting interface as a part of the same COM object. Reference
 * counting and interface queries go straight to CVantriCtl. IDispatch resolves names and calls
 * through the compiled-in interface table, which hands each member to vantri_call. Property
 * members read and set the player's settings, and URL and XMLID switch the control between a model
 * source and an XML island. Node edits run through EditScene and ReadSceneText, which act only
 * while the control is active and the page is known; a refusal the scene document records goes
 * back to Invoke, which turns it into a script exception.
 */
#include "hosts/activex/VantriScripting.h"

#include <utility>

#include "hosts/activex/ControlView.h"
#include "hosts/activex/VantriCtl.h"
#include "hosts/activex/VantriCtlIds.h"
#include "hosts/activex/VantriTypeLib.h"
#include "geometry/model/QEMReader.h"
#include "platform/html/HtmlXml.h"
#include "platform/com/Bstr.h"
#include "platform/win32/Win32.h"
#include "player/SceneDocument.h"

namespace {

// A get accessor's answer: the slot is cleared before anything can fail.
HRESULT text_out(BSTR* pVal, const std::string& text)
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    *pVal = bstr_from_utf8(text);
    // A null BSTR from the conversion is reported as out of memory.
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT rate_out(float* pVal, float value)
{
    if (!pVal)
        return E_POINTER;
    *pVal = value;
    return S_OK;
}

const char* on_off(bool on)
{
    // Every flag getter answers with these same two words.
    return on ? "ON" : "OFF";
}

// Script texts reach the scene document and its island DOM as UTF-8, as the page holds them.
std::string narrow(BSTR text)
{
    return bstr_to_utf8(text);
}

} // namespace

// --- IUnknown and IDispatch

HRESULT CVantriScripting::QueryInterface(REFIID iid, void** object)
{
    // Every IUnknown call goes to the control, so the scripting part shares its reference count
    // and identity.
    return m_control.QueryInterface(iid, object);
}

ULONG CVantriScripting::AddRef()
{
    return m_control.AddRef();
}

ULONG CVantriScripting::Release()
{
    return m_control.Release();
}

HRESULT CVantriScripting::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    // The description is the compiled-in table; no type information object is handed out.
    *count = 0;
    return S_OK;
}

HRESULT CVantriScripting::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CVantriScripting::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    // IDispatch requires IID_NULL here; any other value is refused before the table is consulted.
    if (!(iid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    return typelib_ids_of_names(vantri_interface(), names, count, ids);
}

HRESULT CVantriScripting::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* excep, UINT* argErr)
{
    if (!(iid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // Cleared first so that a refusal left by an earlier call cannot be attached to this one.
    m_refusal.clear();
    const HRESULT hr =
        typelib_invoke(vantri_interface(), id, flags, params, result, argErr,
                       [this](std::size_t index, DispatchCall& call) { return vantri_call(*this, index, call); });
    // Taking the text out leaves m_refusal empty between calls.
    std::string refusal = std::exchange(m_refusal, std::string());
    // Only a failed call that a member explained, with an EXCEPINFO to fill, becomes
    // DISP_E_EXCEPTION. For example, an edit refused with E_INVALIDARG and a reason reaches the
    // script as an exception whose scode is E_INVALIDARG.
    if (SUCCEEDED(hr) || refusal.empty() || !excep)
        return hr;
    // A member the scene document refused: the caller learns why, as a script engine shows it.
    *excep = EXCEPINFO{};
    excep->bstrSource = bstr_from_utf8("VantriCtl");
    excep->bstrDescription = bstr_from_utf8(refusal);
    excep->scode = hr;
    return DISP_E_EXCEPTION;
}

// --- members

HRESULT CVantriScripting::get_URL(BSTR* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    BSTR url = m_control.m_url.get();
    // With no URL set, the answer is S_OK and a null string.
    if (!url)
        return S_OK;
    *pVal = SysAllocStringLen(url, SysStringLen(url));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVantriScripting::put_URL(BSTR newVal)
{
    CVantriCtl& c = m_control;
    // Setting URL makes the model the source: the island flag is cleared, and the scene is marked
    // not shown until DisplayScene shows it.
    c.m_xmlIsland = false;
    c.m_url.reset(newVal ? SysAllocStringLen(newVal, SysStringLen(newVal)) : nullptr);
    c.SetSceneShown(false);
    c.SetSourceIsModel(true);
    // A model named by the page is fetched like every other file of the page: from its folder
    // only, into the cache, and opened there.
    std::string url = narrow(newVal);
    std::string local;
    bool said = false;
    // The download is refused above the model reader's size limit, and a copy that does arrive is
    // then checked for the model tag.
    if (!url.empty() && c.DownloadToCache(url, local, std::uint64_t(CQEMReader::GetMaxFileSize()), &said) &&
        !qem_file_has_model_tag(local)) {
        // The model reader passes over other files without a word; the page would stay blank.
        const std::string text = "not a model file: " + url;
        // When the page has already told the user the copy cannot be used, this box is held back
        // too.
        const CHeldMessageBoxes held(said);
        MessageBox(c.GetControlWindow(), text.c_str(), "VantriCtl", MB_OK);
        c.ReleaseCacheCopy(local);
        // Cleared so the refused copy becomes neither the kept model nor the player's model path.
        local.clear();
    }
    c.KeepSourceCopy(c.m_keptModel, local);
    // The held-back flag stays only with a copy that is kept; an empty path clears it.
    c.m_keptModelSaid = said && !local.empty();
    c.SetModelFilePath(local);
    c.DisplayScene();
    return S_OK;
}

HRESULT CVantriScripting::DisplayScene()
{
    // A frame is rendered only when in-place active with a view; otherwise nothing happens and
    // S_OK is still returned.
    if (m_control.IsActive())
        m_control.GetControlView()->RenderFrame();
    return S_OK;
}

HRESULT CVantriScripting::get_HREF(BSTR* pVal)
{
    return text_out(pVal, m_control.GetHref());
}

HRESULT CVantriScripting::put_HREF(BSTR newVal)
{
    m_control.SetHref(narrow(newVal));
    return S_OK;
}

HRESULT CVantriScripting::DisplaySolid()
{
    if (CControlView* view = m_control.GetControlView())
        view->DisplaySolid();
    return S_OK;
}

HRESULT CVantriScripting::DisplayWireframe()
{
    if (CControlView* view = m_control.GetControlView())
        view->DisplayWireframe();
    return S_OK;
}

// These members accept the call and do nothing, so scripts that call them do not fail.
HRESULT CVantriScripting::ZoomIn()
{
    return S_OK;
}

HRESULT CVantriScripting::ZoomOut()
{
    return S_OK;
}

HRESULT CVantriScripting::IncreaseTesselation(BSTR)
{
    return S_OK;
}

HRESULT CVantriScripting::DecreaseTesselation(BSTR)
{
    return S_OK;
}

HRESULT CVantriScripting::get_RENDERER(BSTR* pVal)
{
    return text_out(pVal, m_control.m_direct3D ? "Direct3D" : "OpenGL");
}

HRESULT CVantriScripting::put_RENDERER(BSTR)
{
    // The value is ignored; get_RENDERER answers from m_direct3D alone.
    return S_OK;
}

HRESULT CVantriScripting::get_BACKCOLOR(BSTR* pVal)
{
    return text_out(pVal, m_control.GetBackColorText());
}

HRESULT CVantriScripting::put_BACKCOLOR(BSTR newVal)
{
    m_control.SetBackColorText(narrow(newVal));
    // Records that the background color came from the page or a script, kept apart from the color
    // text itself.
    m_control.m_backColorGiven = true;
    return S_OK;
}

HRESULT CVantriScripting::get_SHOWSTATS(BSTR* pVal)
{
    return text_out(pVal, on_off(m_control.GetShowStats()));
}

HRESULT CVantriScripting::put_SHOWSTATS(BSTR newVal)
{
    m_control.SetShowStatsText(narrow(newVal));
    return S_OK;
}

HRESULT CVantriScripting::get_FRAMESPERSECOND(float* pVal)
{
    // Answers with the measured rate, not the value put, so putting 30 can read back as the rate
    // actually reached.
    return rate_out(pVal, m_control.GetMeasuredFramesPerSecond());
}

HRESULT CVantriScripting::put_FRAMESPERSECOND(float newVal)
{
    m_control.SetFramesPerSecond(newVal);
    return S_OK;
}

HRESULT CVantriScripting::get_TRIANGLESPERSECOND(float* pVal)
{
    return rate_out(pVal, m_control.GetTrianglesPerSecond());
}

HRESULT CVantriScripting::put_TRIANGLESPERSECOND(float newVal)
{
    m_control.SetTrianglesPerSecond(newVal);
    return S_OK;
}

HRESULT CVantriScripting::get_ANIMATION(BSTR* pVal)
{
    return text_out(pVal, on_off(m_control.GetAnimation()));
}

HRESULT CVantriScripting::put_ANIMATION(BSTR newVal)
{
    m_control.SetAnimationText(narrow(newVal));
    return S_OK;
}

HRESULT CVantriScripting::get_EXAMINER(BSTR* pVal)
{
    return text_out(pVal, on_off(m_control.GetExaminer()));
}

HRESULT CVantriScripting::put_EXAMINER(BSTR newVal)
{
    m_control.SetExaminerText(narrow(newVal));
    return S_OK;
}

HRESULT CVantriScripting::get_CONTEXTMENU(BSTR* pVal)
{
    return text_out(pVal, on_off(m_control.GetContextMenu()));
}

HRESULT CVantriScripting::put_CONTEXTMENU(BSTR newVal)
{
    m_control.SetContextMenuText(narrow(newVal));
    return S_OK;
}

HRESULT CVantriScripting::get_XMLID(BSTR* pVal)
{
    return text_out(pVal, m_control.GetXMLId());
}

HRESULT CVantriScripting::put_XMLID(BSTR newVal)
{
    CVantriCtl& c = m_control;
    // Switching from a model to an island drops the model's scene first; a scene already built for
    // an island stays.
    if (!c.m_xmlIsland && c.GetScene())
        c.DropScene();
    c.m_xmlIsland = true;
    c.SetXMLId(narrow(newVal));
    c.SetSceneShown(false);
    // An inactive control runs the page test when it is activated, so nothing waits here.
    if (c.IsActive())
        c.ShowSceneWhenPageComplete();
    return S_OK;
}

CSceneDocument* CVantriScripting::EditableDocument()
{
    // Null until the control is active and the page document is known; until then the editing
    // members do nothing and return S_OK.
    if (!m_control.IsActive() || !m_control.IsPageKnown())
        return nullptr;
    return m_control.GetSceneDocument();
}

void CVantriScripting::AfterEdit(bool redraw)
{
    if (redraw)
        m_control.FireViewChange();
    m_control.ShowStatus(m_control.GetHref());
}

template <class F>
HRESULT CVantriScripting::EditScene(F&& edit)
{
    if (CSceneDocument* doc = EditableDocument()) {
        edit(*doc);
        // The document's refusal text moves into m_refusal, where Invoke picks it up; a refused
        // edit neither redraws nor sets the status line.
        m_refusal = doc->TakeRefusal();
        if (!m_refusal.empty())
            return E_INVALIDARG;
        AfterEdit(true);
    }
    return S_OK;
}

template <class F>
HRESULT CVantriScripting::ReadSceneText(BSTR* out, F&& read)
{
    // The slot is cleared first; with a null out the read still runs and its text is dropped.
    if (out)
        *out = nullptr;
    if (CSceneDocument* doc = EditableDocument()) {
        std::string text = read(*doc);
        if (out) {
            *out = bstr_from_utf8(text);
            if (!*out)
                return E_OUTOFMEMORY;
        }
        // A read does not redraw, but like an edit it puts the HREF on the status line.
        AfterEdit(false);
    }
    return S_OK;
}

HRESULT CVantriScripting::UpdateXMLNode(BSTR nodeId)
{
    return EditScene([&](CSceneDocument& doc) { doc.UpdateXMLNode(narrow(nodeId)); });
}

HRESULT CVantriScripting::RemoveXMLNode(BSTR nodeId)
{
    return EditScene([&](CSceneDocument& doc) { doc.RemoveXMLNode(narrow(nodeId)); });
}

HRESULT CVantriScripting::UpdateXMLNodeAttr(BSTR nodeId, BSTR attrName, BSTR attrValue)
{
    return EditScene([&](CSceneDocument& doc) {
        doc.UpdateXMLNodeAttr(narrow(nodeId), narrow(attrName), narrow(attrValue));
    });
}

HRESULT CVantriScripting::GetAttribute(BSTR nodeId, BSTR attrName, BSTR* attrValue)
{
    return ReadSceneText(attrValue, [&](CSceneDocument& doc) {
        return doc.GetAttribute(narrow(nodeId), narrow(attrName));
    });
}

HRESULT CVantriScripting::VTSetAttribute(BSTR nodeId, BSTR attributeName, BSTR attributeValue)
{
    return EditScene([&](CSceneDocument& doc) {
        doc.SetAttribute(narrow(nodeId), narrow(attributeName), narrow(attributeValue));
    });
}

HRESULT CVantriScripting::VTAppendChild(BSTR parentId, BSTR nodeId)
{
    return EditScene([&](CSceneDocument& doc) { doc.AppendChild(narrow(parentId), narrow(nodeId)); });
}

HRESULT CVantriScripting::VTCreateNode(BSTR nodeType, BSTR nodeId)
{
    return EditScene([&](CSceneDocument& doc) { doc.CreateNode(narrow(nodeType), narrow(nodeId)); });
}

// The VT-prefixed members are aliases that pass straight to the older names.
HRESULT CVantriScripting::VTGetAttribute(BSTR nodeId, BSTR attrName, BSTR* attrValue)
{
    return GetAttribute(nodeId, attrName, attrValue);
}

HRESULT CVantriScripting::VTRemoveNode(BSTR nodeId)
{
    return RemoveXMLNode(nodeId);
}

HRESULT CVantriScripting::VTUpdateNode(BSTR nodeId)
{
    return UpdateXMLNode(nodeId);
}

HRESULT CVantriScripting::VTUpdateNodeAttribute(BSTR nodeId, BSTR attrName, BSTR attrValue)
{
    return UpdateXMLNodeAttr(nodeId, attrName, attrValue);
}

HRESULT CVantriScripting::VTSetSource(BSTR source)
{
    CVantriCtl& c = m_control;
    // Without an active view and a known page, the source is ignored and S_OK is returned.
    if (!c.IsActive() || !c.IsPageKnown())
        return S_OK;
    std::string local;
    std::string url = narrow(source);
    // The island reads at most so much; a larger file is refused before it is copied.
    if (!url.empty())
        c.DownloadToCache(url, local, HTML_XML_TEXT_LIMIT);
    c.KeepSourceCopy(c.m_keptXml, local);
    c.SetXMLFilePath(local);
    // Messages name the file as the page did, not the cache's copy.
    c.SetXMLSourceName(url);
    c.SetSceneShown(false);
    // A scene the document did not build (a model's) is not taken over by the document: it goes
    // now, through every holder, instead of being left behind.
    CSceneDocument* document = c.GetSceneDocument();
    // For example, after URL has loaded a model, GetScene returns that model's scene while the
    // document's scene differs or there is no document, so it is dropped before the XML source is
    // shown.
    if (c.GetScene() && (!document || document->GetScene() != c.GetScene()))
        c.DropScene();
    c.DisplayScene();
    // Once a source is set, the call ends with a view-change notice and the HREF on the status
    // line.
    AfterEdit(true);
    return S_OK;
}

HRESULT CVantriScripting::VTGetExtraParam(BSTR nodeId, BSTR param, BSTR* value)
{
    return ReadSceneText(value, [&](CSceneDocument& doc) { return doc.GetExtraParam(narrow(nodeId), narrow(param)); });
}

HRESULT CVantriScripting::VTSetExtraParam(BSTR parent, BSTR paramName, BSTR paramText)
{
    if (CSceneDocument* doc = EditableDocument()) {
        doc->SetExtraParam(narrow(parent), narrow(paramName), narrow(paramText));
        // Refused like every edit; done, it neither redraws nor sets the status line.
        m_refusal = doc->TakeRefusal();
        if (!m_refusal.empty())
            return E_INVALIDARG;
    }
    return S_OK;
}
