#pragma once

// What the program sets for the whole application before its first window, in one place for main
// and for the tests that look at the windows as a window manager shows them.
void setUpApplication();
