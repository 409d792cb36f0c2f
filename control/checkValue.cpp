// The one mapping between the program's check box values (0, 1, 2 greyed) and Qt's check states.
#include "checkValue.h"

#include "platform/RuntimeError.h"

#include <QCheckBox>

int checkValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

void setCheckValue(QCheckBox *box, int value)
{
    switch (value) {
    case 0:
        box->setCheckState(Qt::Unchecked);
        break;
    case 1:
        box->setCheckState(Qt::Checked);
        break;
    case 2:
        box->setCheckState(Qt::PartiallyChecked);
        break;
    default:
        throw platform::RuntimeError(platform::ErrorNumber::InvalidPropertyValue);
    }
    // Only the program greys a box; a user's click toggles between unchecked and checked.
    box->setTristate(value == 2);
}
