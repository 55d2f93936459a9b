#pragma once

namespace runtime {

// Enter on a push button that has the keyboard presses it, as Space does, in every window of the
// program. Qt's buttons take Enter only as a dialog's default buttons; a window's other buttons let
// it through to the window, where it pressed the default one, or nothing. Enter anywhere else goes on
// doing what the window does with it. Installed once for the application; later calls do nothing.
void pressFocusedButtonsOnEnter();

}  // namespace runtime
