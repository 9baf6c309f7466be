#include "app/toolkit/qt/QtAlertPanel.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <map>

namespace toolkit {

int QtAlertPanel::runAlertPanel(const std::string& title, const std::string& message,
                                const std::optional<std::string>& defaultButton,
                                const std::optional<std::string>& alternateButton,
                                const std::optional<std::string>& otherButton) {
    QMessageBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setTextFormat(Qt::RichText);
    box.setText("<b>" + QString::fromStdString(title).toHtmlEscaped() + "</b>");
    box.setInformativeText(Qt::convertFromPlainText(QString::fromStdString(message)));

    // The roles only place the buttons as the desktop expects; the answer comes from the table.
    std::map<const QAbstractButton*, int> answers;
    const auto add = [&](const std::optional<std::string>& buttonTitle,
                         QMessageBox::ButtonRole role, int answer) -> QPushButton* {
        if (!buttonTitle) return nullptr;
        QPushButton* button = box.addButton(QString::fromStdString(*buttonTitle), role);
        answers[button] = answer;
        return button;
    };
    QPushButton* primary = add(defaultButton, QMessageBox::AcceptRole, NSAlertDefaultReturn);
    // The box takes the RejectRole button, or a lone button, as the one that Escape presses.
    add(alternateButton, QMessageBox::RejectRole, NSAlertAlternateReturn);
    add(otherButton, QMessageBox::DestructiveRole, NSAlertOtherReturn);
    if (primary != nullptr) box.setDefaultButton(primary);

    box.exec();
    // With no title at all the box gives itself an OK button, which answers as a default button.
    const auto answer = answers.find(box.clickedButton());
    return answer != answers.end() ? answer->second : NSAlertDefaultReturn;
}

}  // namespace toolkit
