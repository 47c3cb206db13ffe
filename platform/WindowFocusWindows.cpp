#include "platform/WindowFocus.h"

#include <windows.h>

namespace platform
{
void returnKeyboardFocusToRootWindow (void* nativeWindowHandle)
{
    auto* window = static_cast<HWND> (nativeWindowHandle);

    // The standalone program's own top-level window has no host to give the focus to.
    if (window == nullptr || ! IsWindow (window) || (GetWindowLongPtrW (window, GWL_STYLE) & WS_CHILD) == 0)
        return;

    auto* focused = GetFocus();
    if (focused != window && ! IsChild (window, focused))
        return;

    if (auto* root = GetAncestor (window, GA_ROOT); root != nullptr && root != window)
        SetFocus (root);
}
} // namespace platform
