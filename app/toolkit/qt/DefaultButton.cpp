/*
 * Searches the window's descendants at all depths for the default push button and the line fields,
 * and links each field's Return to that button.
 */
#include "app/toolkit/qt/DefaultButton.h"

#include <QLineEdit>
#include <QPushButton>

namespace toolkit {

void pressDefaultButtonOnReturn(QWidget& window) {
    QPushButton* defaultButton = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // If several buttons are marked default, the last one found wins.
        if (button->isDefault()) defaultButton = button;
    }
    if (defaultButton == nullptr) return;
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        // With the button as context object, destroying it drops the connection, so the captured
        // pointer is not used afterwards.
        QObject::connect(field, &QLineEdit::returnPressed, defaultButton, [defaultButton] {
            if (defaultButton->isEnabled()) defaultButton->click();
        });
    }
}

}  // namespace toolkit
