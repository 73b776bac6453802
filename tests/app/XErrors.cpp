#include "XErrors.h"

#include <X11/Xlib.h>

namespace app_test
{
void ignoreXErrors()
{
    // The framework does this itself only for a running application: another program's window
    // can vanish between two of its X calls, and Xlib's own handler would end the process.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
}

void focusWindow (void* nativeWindow)
{
    if (auto* display = ::XOpenDisplay (nullptr))
    {
        ::XSetInputFocus (display, (::Window) nativeWindow, RevertToParent, CurrentTime);
        ::XSync (display, False);
        ::XCloseDisplay (display);
    }
}
} // namespace app_test
