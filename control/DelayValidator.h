// What the delay box holds, checked without a regular expression engine (its code would be loaded for this alone).
#pragma once

#include <QValidator>

/// Takes text of at most five characters, each an ASCII digit or a point; refuses anything else whole, so a paste
/// or a drop with one wrong character changes nothing.
class DelayValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};
