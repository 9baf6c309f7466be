// The administrator dialog's wrong-password message as assistive technology meets it: tied to the
// password field, which has the focus.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "app/toolkit/qt/QtAdministratorDialog.h"

namespace {

constexpr const char* kRequest = "VPN Quillon wants to make changes.";
constexpr const char* kWrong = "Sorry, that name or password is not right. Please try again.";

// What a screen reader reads of a widget.
std::string accessibleText(QWidget& widget, QAccessible::Text text) {
    return QAccessible::queryAccessibleInterface(&widget)->text(text).toStdString();
}

// Shows the dialog and runs `steps`, one each time the event loop comes round, on it.
bool askWith(const std::vector<std::function<void(QWidget&)>>& steps,
             const toolkit::AdministratorPrompt::Attempt& attempt) {
    QTimer poll;
    std::size_t next = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || next == steps.size()) return;
        steps[next++](*dialog);
    });
    poll.start(10);
    toolkit::QtAdministratorDialog prompt;
    return prompt.ask(kRequest, "ada", attempt);
}

void confirm(QWidget& dialog, const char* password) {
    dialog.findChild<QLineEdit*>("password")->setText(password);
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->isDefault()) button->click();
    }
}

TEST(QtAdministratorDialog, AWrongPasswordDescribesThePasswordFieldWhichTakesTheFocus) {
    std::string fieldDescription;
    bool focused = false;
    int tries = 0;
    const bool answered = askWith({[](QWidget& dialog) { confirm(dialog, "wrong"); },
                                   [&](QWidget& dialog) {
                                       auto* password = dialog.findChild<QLineEdit*>("password");
                                       fieldDescription =
                                           accessibleText(*password, QAccessible::Description);
                                       focused = dialog.focusWidget() == password;
                                       dialog.close();
                                   }},
                                  [&](const auto&) -> std::optional<std::string> {
                                      ++tries;
                                      return kWrong;
                                  });

    EXPECT_FALSE(answered);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(fieldDescription, kWrong);
    EXPECT_TRUE(focused);
}

}  // namespace
