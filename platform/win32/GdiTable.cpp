/*
 * Owns the GDI objects and the device contexts in two maps keyed by handle. A released context's
 * map node is parked in m_spare and reused by the next AddContext, so repeated GetDC and ReleaseDC
 * calls do not allocate each time. Only one node is parked at a time.
 */
#include "platform/win32/GdiTable.h"

CGdiObject* CGdiTable::FindObject(HGDIOBJ handle)
{
    auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second.get();
}

bool CGdiTable::RemoveObject(HGDIOBJ handle)
{
    // An unknown or already deleted handle answers false, and no context is scanned.
    if (m_objects.erase(handle) == 0)
        return false;
    // A deleted object is no longer selected anywhere.
    for (auto& [dc, context] : m_contexts) {
        for (auto& [kind, selected] : context->selected) {
            if (selected == handle)
                selected = nullptr;
        }
    }
    return true;
}

CDeviceContext& CGdiTable::AddContext(HDC handle, HWND window)
{
    // Inserting a node does nothing when its key is already present, so any context already under
    // this handle is dropped first.
    m_contexts.erase(handle);
    if (m_spare.empty()) {
        auto context = std::make_unique<CDeviceContext>();
        context->handle = handle;
        context->window = window;
        CDeviceContext& ref = *context;
        m_contexts[handle] = std::move(context);
        return ref;
    }
    // The reused node starts as a new context: nothing of the last one carries over.
    m_spare.key() = handle;
    CDeviceContext& context = *m_spare.mapped();
    context = CDeviceContext();
    context.handle = handle;
    context.window = window;
    // The spare is empty after this insert; the next AddContext allocates again unless another
    // context is released first.
    m_contexts.insert(std::move(m_spare));
    return context;
}

CDeviceContext* CGdiTable::FindContext(HDC handle)
{
    auto it = m_contexts.find(handle);
    return it == m_contexts.end() ? nullptr : it->second.get();
}

bool CGdiTable::RemoveContext(HDC handle)
{
    auto node = m_contexts.extract(handle);
    if (node.empty())
        return false;
    // Any node parked earlier is freed here, since only the latest one is kept.
    m_spare = std::move(node);
    return true;
}

void CGdiTable::DetachWindow(HWND window)
{
    // Contexts keep their handles, and WindowFromDC then answers null for them.
    for (auto& [dc, context] : m_contexts) {
        if (context->window == window)
            context->window = nullptr;
    }
}

void CGdiTable::Clear()
{
    m_spare = {};
    m_contexts.clear();
    m_objects.clear();
}
