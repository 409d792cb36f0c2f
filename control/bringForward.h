// Brings the window the user works with forward when a second start asks for it.
#pragma once

#include <initializer_list>

class QWidget;

/// Raises and activates the first of the windows that is shown (null ones are passed over), where the window system
/// lets a program do so; returns false when none is shown.
bool bringForward(std::initializer_list<QWidget *> windows);
