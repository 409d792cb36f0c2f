// Reading and setting a check box's value in the program's numbering.
#pragma once

class QCheckBox;

// The program's check box values are 0 unchecked, 1 checked, 2 greyed; Qt numbers its states 0, 2 and 1. These
// two functions are the only place where one becomes the other.

/// The box's value: 0 unchecked, 1 checked, 2 greyed.
[[nodiscard]] int checkValue(const QCheckBox *box);

/// Sets the box's value; throws RuntimeError (InvalidPropertyValue) for a value other than 0, 1 or 2.
void setCheckValue(QCheckBox *box, int value);
