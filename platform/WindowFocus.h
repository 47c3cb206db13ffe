#pragma once
// Windows only: the system half of handing keyboard focus back to a plug-in host.

namespace platform
{
// When the window is a child window (inside a host) and it or one of its descendants holds the
// system's keyboard focus, gives that focus to the root window that contains it.
void returnKeyboardFocusToRootWindow (void* nativeWindowHandle);
} // namespace platform
