#include "app/toolkit/qt/QtAlertPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <map>

#include "app/toolkit/qt/ShownMainWindow.h"

namespace toolkit {

namespace {

constexpr QSize kIconSize(64, 64);

// The active window, else the application's shown main window; none before a window shows.
QWidget* alertOwner() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return shownMainWindow();
}

}  // namespace

int QtAlertPanel::runAlertPanel(const std::string& title, const std::string& message,
                                const std::optional<std::string>& defaultButton,
                                const std::optional<std::string>& alternateButton,
                                const std::optional<std::string>& otherButton) {
    // Modal to the window the user is in, centred on it, with a dialog's frame.
    QMessageBox box(alertOwner());
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    if (box.parentWidget() != nullptr) box.setWindowModality(Qt::WindowModal);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) box.setIconPixmap(icon.pixmap(kIconSize, box.devicePixelRatioF()));
    // What an alert says can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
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
