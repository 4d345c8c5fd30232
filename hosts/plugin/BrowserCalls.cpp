#include "hosts/plugin/BrowserCalls.h"

#include "hosts/plugin/PluginState.h"

NPError NPN_GetURLNotify(NPP instance, const char* url, const char* target, void* notifyData)
{
    const CPluginState& state = CPluginState::Get();
    const NPNetscapeFuncs* b = state.GetBrowserFuncs();
    if (!b)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    if (state.GetBrowserMinorVersion() < NPVERS_HAS_NOTIFICATION)
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if (!b->geturlnotify)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    return b->geturlnotify(instance, url, target, notifyData);
}

NPError NPN_GetURL(NPP instance, const char* url, const char* target)
{
    const NPNetscapeFuncs* b = CPluginState::Get().GetBrowserFuncs();
    if (!b || !b->geturl)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    return b->geturl(instance, url, target);
}

void NPN_Status(NPP instance, const char* message)
{
    const NPNetscapeFuncs* b = CPluginState::Get().GetBrowserFuncs();
    if (b && b->status)
        b->status(instance, message);
}

JRIEnv* NPN_GetJavaEnv()
{
    const NPNetscapeFuncs* b = CPluginState::Get().GetBrowserFuncs();
    return b && b->getJavaEnv ? b->getJavaEnv() : nullptr;
}

jref NPN_GetJavaPeer(NPP instance)
{
    const NPNetscapeFuncs* b = CPluginState::Get().GetBrowserFuncs();
    return b && b->getJavaPeer ? b->getJavaPeer(instance) : nullptr;
}
