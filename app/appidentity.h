// What the desktop knows the program by: the menu entry its windows belong to, its names and its
// icon.
#pragma once

namespace quelvo::app {

// The desktop entry's name without ".desktop": the Wayland app id, and what docks tie the windows
// to.
inline constexpr const char* kAppId = "org.quelvo.Quelvo";
// The name taskbars show for every window, whatever its caption.
inline constexpr const char* kDisplayName = "Quelvo";
// The class part of the X11 window class (WM_CLASS) of every window; the desktop entry's
// StartupWMClass names it.
inline constexpr const char* kWindowClass = "quelvo";

// Sets the application's names, its desktop entry and the icon of every window that sets none of
// its own (the gallery, the making window, message boxes). Call right after the application
// object is made.
void applyAppIdentity();

}  // namespace quelvo::app
