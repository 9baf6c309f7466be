#include "app/toolkit/qt/QtAdministratorDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/toolkit/qt/ShownMainWindow.h"

namespace toolkit {

namespace {

// The dialog's widgets, laid out as the desktop's administrator dialogs are: a lock, who asks
// and why, the two fields, Cancel and OK.
struct DialogParts {
    explicit DialogParts(QWidget* parent) : dialog(parent) {
        const QString asker = QApplication::applicationDisplayName();
        dialog.setWindowTitle(asker);
        dialog.setObjectName("administratorDialog");

        auto* icon = new QLabel;
        icon->setObjectName("icon");
        icon->setAccessibleName(QObject::tr("Administrator rights needed"));
        icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48));
        icon->setAlignment(Qt::AlignTop);
        heading = new QLabel;
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        explanation =
            new QLabel(QObject::tr("Enter an administrator's name and password to allow this."));
        explanation->setWordWrap(true);
        problem = new QLabel;
        problem->setObjectName("problem");
        problem->setWordWrap(true);
        problem->setStyleSheet("color: #b00020;");
        problem->hide();

        name = new QLineEdit;
        name->setObjectName("name");
        password = new QLineEdit;
        password->setObjectName("password");
        password->setEchoMode(QLineEdit::Password);
        auto* fields = new QFormLayout;
        fields->addRow(QObject::tr("Name:"), name);
        fields->addRow(QObject::tr("Password:"), password);

        buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);

        auto* text = new QVBoxLayout;
        text->addWidget(heading);
        text->addWidget(explanation);
        text->addWidget(problem);
        text->addLayout(fields);
        auto* top = new QHBoxLayout;
        top->addWidget(icon);
        top->addLayout(text, 1);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(top);
        layout->addWidget(buttons);
        dialog.setMinimumWidth(420);
    }

    // A screen reader reads the request and the sentence under it as the dialog's name and
    // description, not only as two labels among the fields.
    void ask(const QString& message) {
        heading->setText(message);
        dialog.setAccessibleName(message);
        dialog.setAccessibleDescription(explanation->text());
    }

    // Shown above the fields, announced, and tied to the password field, which takes the focus.
    void showProblem(const QString& text) {
        problem->setText(text);
        problem->show();
        password->clear();
        password->setAccessibleDescription(text);
        password->setFocus();
        QAccessibleEvent announcement(problem, QAccessible::Alert);
        QAccessible::updateAccessibility(&announcement);
    }

    // Disabling the button box disables Cancel along with OK, so neither button can be pressed
    // while an attempt runs.
    void lock(bool locked) {
        name->setEnabled(!locked);
        password->setEnabled(!locked);
        buttons->setEnabled(!locked);
    }

    QDialog dialog;
    QLabel* heading;
    QLabel* explanation;
    QLabel* problem;
    QLineEdit* name;
    QLineEdit* password;
    QDialogButtonBox* buttons;
};

}  // namespace

bool QtAdministratorDialog::ask(const std::string& message, const std::string& name,
                                const Attempt& attempt) {
    DialogParts parts(shownMainWindow());
    QDialog& dialog = parts.dialog;
    dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal
                                                              : Qt::ApplicationModal);
    parts.ask(QString::fromStdString(message));
    parts.name->setText(QString::fromStdString(name));
    (name.empty() ? parts.name : parts.password)->setFocus();

    bool done = false;
    QObject::connect(parts.buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(parts.buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        parts.lock(true);
        const auto problem =
            attempt({parts.name->text().toStdString(), parts.password->text().toStdString()});
        parts.lock(false);
        if (!problem) {
            done = true;
            dialog.accept();
            return;
        }
        parts.showProblem(QString::fromStdString(*problem));
    });
    dialog.exec();
    return done;
}

}  // namespace toolkit
