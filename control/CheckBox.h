// The control window's check box, which only the program can grey.
#pragma once

#include <QCheckBox>

/// A check box of the control window. Only the program greys it (a restored value of 2); a click or Space from the
/// user toggles between unchecked and checked, from greyed to checked.
class CheckBox : public QCheckBox
{
    Q_OBJECT

public:
    CheckBox(const QString &caption, QWidget *parent);

protected:
    void nextCheckState() override;
};
