// The control window's check box: the user's presses toggle between unchecked and checked only.
#include "CheckBox.h"

CheckBox::CheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
}

void CheckBox::nextCheckState()
{
    // A tri-state box would go on from checked to unchecked to greyed.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
