#include <cmath>
#include <cstdio>

#include "browser/ControlServer.h"
#include "browser/ObjectSite.h"
#include "browser/PageContainer.h"
#include "browser/PageObjects.h"
#include "browser/ParamBag.h"
#include "browser/SourceCheck.h"
#include "platform/com/Guid.h"
#include "platform/com/PropertyBag.h"
#include "platform/html/ComSupport.h"
#include "platform/html/PageElement.h"
#include "platform/services/PageBudget.h"
#include "platform/services/PageCharge.h"
#include "platform/win32/Win32.h"

namespace {

// What the page's proxy of an object answers for a member that is a method: the proxy then
// hands the script a function that calls it.
constexpr const char* kMethodMark = "\x01method";

PageValue page_value(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY: return PageValue();
    case VT_BSTR: return PageValue::String(html_from_bstr(v.bstrVal));
    case VT_I4: return PageValue::Number(v.lVal);
    case VT_R4: return PageValue::Number(v.fltVal);
    case VT_R8: return PageValue::Number(v.dblVal);
    case VT_BOOL: return PageValue::Bool(v.boolVal != VARIANT_FALSE);
    default: return PageValue::Null();
    }
}

// A script's value as an argument: texts as BSTR, whole numbers as I4, other numbers as R8.
void to_variant(const PageValue& value, VARIANT& v)
{
    VariantInit(&v);
    switch (value.type) {
    case PageValue::Type::Undefined:
    case PageValue::Type::Error: break;
    case PageValue::Type::Null: v.vt = VT_NULL; break;
    case PageValue::Type::Boolean:
        v.vt = VT_BOOL;
        v.boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case PageValue::Type::Number:
        if (std::isfinite(value.number) && value.number == std::floor(value.number) && std::fabs(value.number) < 2e9) {
            v.vt = VT_I4;
            v.lVal = LONG(value.number);
        } else {
            v.vt = VT_R8;
            v.dblVal = value.number;
        }
        break;
    case PageValue::Type::String:
        v.vt = VT_BSTR;
        if (FAILED(html_to_bstr(value.text, &v.bstrVal)))
            v.vt = VT_EMPTY;
        break;
    }
}

std::string hresult_text(HRESULT hr)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(hr));
    return buffer;
}

// Why a call was refused, in words where the page can act on them, with the code.
std::string refusal_text(HRESULT hr, UINT argErr, std::size_t argCount)
{
    std::string words;
    switch (hr) {
    case DISP_E_BADPARAMCOUNT: words = "wrong number of arguments "; break;
    case DISP_E_PARAMNOTOPTIONAL: words = "an argument is missing "; break;
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADVARTYPE:
        // The dispatch counts arguments from the last.
        words = argErr < argCount ? "argument " + std::to_string(argCount - argErr) + " has the wrong type "
                                  : "an argument has the wrong type ";
        break;
    case DISP_E_OVERFLOW: words = "a number is out of range "; break;
    case DISP_E_MEMBERNOTFOUND: words = "not available this way "; break;
    default: words = "failed "; break;
    }
    return words + "(" + hresult_text(hr) + ")";
}

// Script that makes `value` what the page calls the object `id`: document.getElementById's answer
// and, as in a browser, a global of that name where the page has none.
std::string page_name_script(const std::string& id, const std::string& value)
{
    return "  __vantriElements[" + page_js_string(id) + "] = " + value + ";\n"
           "  if (!(" + page_js_string(id) + " in window)) window[" + page_js_string(id) + "] = " + value + ";\n";
}

// What the page calls an object it could not host: every use of it does nothing (a member reads
// as something that converts to undefined, a call answers undefined), so that the page's scripts
// go on without it and its one error is reported once, not again by each script that uses it.
void name_unhosted_object(CBrowser& browser, const std::string& id)
{
    if (id.empty())
        return;
    browser.RunScript("(function () {\n"
                      "  var absent = new Proxy(function () {}, {\n"
                      "    get: function (target, name) {\n"
                      "      return name === Symbol.toPrimitive ? function () { return undefined; } : absent;\n"
                      "    },\n"
                      "    set: function () { return true; },\n"
                      "    apply: function () { return undefined; }\n"
                      "  });\n" +
                      page_name_script(id, "absent") + "})();\n");
}

} // namespace

struct CPageContainer::HostedObject {
    std::string id;
    int slot = -1; // in the page's layout
    std::unique_ptr<CControlServer> server;
    ComPtr<CObjectSite> site;
    ComPtr<IUnknown> control;
    ComPtr<IDispatch> dispatch;
    HWND window = nullptr;
    CPageCharge charge; // the instance and its parameters, while it lives

    ~HostedObject()
    {
        if (control) {
            if (auto inPlace = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject))
                inPlace->InPlaceDeactivate();
            if (auto ole = control.As<IOleObject>(IID_IOleObject)) {
                ole->Close(OLECLOSE_NOSAVE);
                ole->SetClientSite(nullptr);
            }
        }
        dispatch.Reset();
        control.Reset();
        if (site)
            site->Detach();
        site.Reset();
        server.reset(); // last: the library's code goes with it
    }

    // Gives the control its rectangle in the page window, as the page lays it out again.
    void Place(const RECT& rect)
    {
        if (site)
            site->OnPosRectChange(&rect);
        if (auto inPlace = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject))
            inPlace->SetObjectRects(&rect, &rect);
    }

    // Invokes a member by name; false with the reason in why.
    bool Call(const std::string& name, WORD flags, std::vector<PageValue> args, PageValue& result, std::string& why)
    {
        if (!dispatch) {
            why = "the object has no scripting interface";
            return false;
        }
        BstrPtr wide;
        BSTR n = nullptr;
        if (FAILED(html_to_bstr(name, &n)))
            return false;
        wide.reset(n);
        LPOLESTR names[1] = {wide.get()};
        DISPID dispid = DISPID_UNKNOWN;
        HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
        if (FAILED(hr)) {
            why = name + ": no such member";
            return false;
        }
        // Arguments travel last to first.
        std::vector<VARIANT> vargs(args.size());
        for (std::size_t i = 0; i < args.size(); ++i)
            to_variant(args[i], vargs[args.size() - 1 - i]);
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{vargs.empty() ? nullptr : vargs.data(), flags == DISPATCH_PROPERTYPUT ? &putId : nullptr,
                          UINT(vargs.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        ScopedVariant out;
        UINT argErr = 0;
        EXCEPINFO excep{};
        hr = dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, out.get(), &excep, &argErr);
        for (VARIANT& v : vargs)
            VariantClear(&v);
        // The object's own words for a call it refused.
        BstrPtr source(excep.bstrSource), description(excep.bstrDescription), help(excep.bstrHelpFile);
        if (hr == DISP_E_EXCEPTION && description) {
            why = name + ": " + html_from_bstr(description.get());
            result = PageValue();
            return false;
        }
        if (hr == DISP_E_MEMBERNOTFOUND && flags == DISPATCH_PROPERTYGET) {
            // A member that cannot be read is a method: the script calls it.
            result = PageValue::String(kMethodMark);
            return true;
        }
        if (FAILED(hr)) {
            why = name + ": " + refusal_text(hr, argErr, args.size());
            result = PageValue();
            return false;
        }
        result = page_value(*out.get());
        return true;
    }
};

CPageContainer::CPageContainer(BrowserConfig config)
    : m_config(std::move(config)),
      m_errors(
          [this](const std::string& line) {
              if (m_config.messageSink)
                  m_config.messageSink(line);
              else
                  std::fprintf(stderr, "%s\n", line.c_str());
          },
          "vantri-browser: ", "vantri-browser: more errors of the page are counted, not shown")
{
    m_window.SetScriptHost(this);
    m_window.SetKeepLog(m_config.keepLog);
}

CPageContainer::~CPageContainer()
{
    // Controls go first: they hold the page objects and run in the browser's windows, which
    // they destroy as their owners.
    for (const auto& object : m_objects)
        if (m_browser) {
            m_browser->UnwatchChildWindow(object->window);
            m_browser->RemovePageInstance(object->slot);
        }
    m_objects.clear();
    if (html_page_cache() == m_cache.get())
        html_set_page_cache(nullptr);
    m_window.SetScriptHost(nullptr);
}

void CPageContainer::TakeObject(CPageElement& element)
{
    if (m_browser->CheckHeap())
        return; // the page has ended: nothing more of it is taken
    std::string id = element.GetAttributeText("id");
    std::string classid = element.GetAttributeText("classid");
    PageLog("object " + id + ": " + classid);
    CLSID clsid{};
    if (!control_classid_from_text(classid, clsid)) {
        PageLog("error: the object " + id + " names no class id (classid=\"clsid:...\")");
        name_unhosted_object(*m_browser, id);
        return;
    }
    // Its width and height as the tag gives them (0: none); the layout places it.
    const int tagWidth = CPageLayout::Dimension(element.GetAttributeText("width"));
    const int tagHeight = CPageLayout::Dimension(element.GetAttributeText("height"));
    std::vector<std::pair<std::string, std::string>> params;
    for (std::size_t i = 0; i < element.GetChildCount(); ++i) {
        CPageElement* child = element.GetChild(i);
        if (child->GetTagName() == "PARAM")
            params.emplace_back(child->GetAttributeText("name"), child->GetAttributeText("value"));
    }
    // The control (its player, drawing context and window) and its parameters are the page's to
    // afford, before the library is asked for anything.
    // An instance without a width or height is charged the page's, the most the layout gives it.
    std::size_t cost = CPageBudget::InstanceCost(tagWidth ? tagWidth : m_config.width,
                                                 tagHeight ? tagHeight : m_config.height);
    for (const auto& [name, value] : params)
        cost += name.size() + value.size();
    CPageCharge charge;
    if (!charge.Resize(cost)) {
        PageLog("error: the object " + id + " cannot be hosted: " + CPageBudget::Get().RefusalText());
        name_unhosted_object(*m_browser, id);
        return;
    }
    std::string error;
    auto hosted = std::make_unique<HostedObject>();
    hosted->id = id;
    hosted->charge = std::move(charge);
    hosted->server = CControlServer::Load(clsid, error);
    if (hosted->server)
        hosted->control = hosted->server->CreateInstance(error);
    if (!hosted->control) {
        PageLog("error: " + error);
        name_unhosted_object(*m_browser, id);
        return;
    }

    // Its place on the page: after the instances before it, plug-ins and controls alike, at its
    // width and height.
    hosted->slot = m_browser->AddPageInstance(tagWidth, tagHeight);
    const RECT position = m_browser->GetPageInstanceRect(hosted->slot);
    hosted->site = CObjectSite::Create(m_window, *m_cache, m_browser->GetPageWindow(), position,
                                       [this, id](const std::string& url, const std::string& copy,
                                                  const std::string& why) {
                                           if (copy.empty()) {
                                               PageLog("error: the object " + id + " cannot download " + url + ": " +
                                                       why);
                                               m_browser->NoteFailedFile(url);
                                               return false;
                                           }
                                           // Names of copies the cache let go are not kept either.
                                           std::erase_if(m_cacheNames, [this](const auto& name) {
                                               return !m_cache->Holds(name.first);
                                           });
                                           m_cacheNames[copy] = url;
                                           // The control's model reader refuses some models
                                           // without a word: the page says it, and tells the
                                           // control, which holds back what it would show.
                                           const std::string refused = browser_check_download(copy, url);
                                           if (refused.empty())
                                               return false;
                                           PageLog("error: " + refused);
                                           return true;
                                       });

    ComPtr<IOleObject> ole = hosted->control.As<IOleObject>(IID_IOleObject);
    if (!ole) {
        PageLog("error: the object " + id + " is no embeddable control");
        name_unhosted_object(*m_browser, id);
        m_browser->RemovePageInstance(hosted->slot);
        return;
    }
    // The control asks for its site first (it reads the page at activation).
    ole->SetClientSite(hosted->site.Get());
    if (auto persist = hosted->control.As<IPersistPropertyBag>(IID_IPersistPropertyBag)) {
        ComPtr<IPropertyBag> bag = CParamBag::Create(params);
        HRESULT hr = persist->Load(bag.Get(), nullptr);
        if (FAILED(hr))
            PageLog("error: the object " + id + " did not take its parameters (" + hresult_text(hr) + ")");
    }
    HRESULT hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, hosted->site.Get(), 0, m_browser->GetPageWindow(),
                             &position);
    if (FAILED(hr))
        PageLog("error: the object " + id + " did not activate (" + hresult_text(hr) + ")");
    if (auto oleWindow = hosted->control.As<IOleWindow>(IID_IOleWindow))
        oleWindow->GetWindow(&hosted->window);
    // Destroyed by anyone but the control, it ends the run as closing the page does.
    m_browser->WatchChildWindow(hosted->window);
    hosted->dispatch = hosted->control.As<IDispatch>(IID_IDispatch);

    HostedObject* object = hosted.get();
    if (object->window) {
        m_browser->PlacePageInstance(object->slot, object->window, [object](const RECT& rect) { object->Place(rect); });
    } else {
        m_browser->RemovePageInstance(object->slot);
        m_browser->Layout();
    }
    m_objects.push_back(std::move(hosted));
    if (id.empty() || !object->dispatch)
        return;
    std::string hostName = "__vantriObject" + std::to_string(m_objects.size());
    m_browser->GetPage().DefineObject(
        hostName,
        {{"get",
          [object](const std::vector<PageValue>& args) {
              PageValue result;
              std::string why;
              if (!args.empty() && !object->Call(args[0].text, DISPATCH_PROPERTYGET, {}, result, why))
                  return PageValue();
              return result;
          }},
         {"put",
          [this, object](const std::vector<PageValue>& args) {
              PageValue result;
              std::string why;
              // A refusal throws in the page, as a browser's script engine answers DISP_E_EXCEPTION
              // and every other failed call.
              if (args.size() >= 2 && !object->Call(args[0].text, DISPATCH_PROPERTYPUT, {args[1]}, result, why))
                  return PageValue::Error("", object->id + "." + why);
              return PageValue();
          }},
         {"call", [this, object](const std::vector<PageValue>& args) {
              PageValue result;
              std::string why;
              if (args.empty())
                  return PageValue();
              std::vector<PageValue> rest(args.begin() + 1, args.end());
              if (!object->Call(args[0].text, DISPATCH_METHOD, rest, result, why))
                  return PageValue::Error("", object->id + "." + why);
              return result;
          }}});
    std::string error2;
    std::string glue = "(function () {\n"
                       "  var host = " + hostName + ";\n"
                       "  var proxy = new Proxy({}, {\n"
                       "    get: function (target, name) {\n"
                       "      if (typeof name !== 'string') return undefined;\n"
                       "      var value = host.get(name);\n"
                       "      if (value !== " + page_js_string(kMethodMark) + ") return value;\n"
                       "      return function () {\n"
                       "        return host.call.apply(null, [name].concat(Array.prototype.slice.call(arguments)));\n"
                       "      };\n"
                       "    },\n"
                       "    set: function (target, name, value) { host.put(String(name), value); return true; }\n"
                       "  });\n" +
                       page_name_script(id, "proxy") + "})();\n";
    if (!m_browser->RunScript(glue, &error2))
        PageLog("error: " + error2);
}

bool CPageContainer::WriteSnapshot(const std::string& path, std::string& error)
{
    if (!m_browser) {
        error = "no page is open";
        return false;
    }
    if (!m_browser->HasSnapshot()) {
        error = m_pagePath + " shows no plug-in or control to take a snapshot of";
        return false;
    }
    return m_browser->WriteSnapshot(path, error);
}
