#pragma once

namespace app_test
{
// Lets the tests' windows live with X errors as the application's do.
void ignoreXErrors();

// Gives the X window the input focus at once, as the window manager gives it to the window a
// user clicks: tests running side by side on one display take it from each other.
void focusWindow (void* nativeWindow);
} // namespace app_test
