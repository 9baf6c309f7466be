// Text fields over Qt widgets: editable and secure fields over QLineEdit, display fields over
// QLabel.
#pragma once

#include <QLabel>
#include <QLineEdit>

#include "app/toolkit/TextField.h"

namespace toolkit {

// `Widget` is a QLineEdit or a QLabel: both hold a text and can be disabled.
template <class Interface, class Widget>
class QtWidgetTextField : public Interface {
  public:
    explicit QtWidgetTextField(Widget& widget) : widget_(widget) {}

    std::string stringValue() const override { return widget_.text().toStdString(); }
    void setStringValue(const std::string& text) override {
        widget_.setText(QString::fromStdString(text));
    }
    void setEnabled(bool enabled) override { widget_.setEnabled(enabled); }
    bool isEnabled() const override { return widget_.isEnabled(); }

  private:
    Widget& widget_;
};

using QtTextField = QtWidgetTextField<TextField, QLineEdit>;

// Shows a bullet for every character whatever the layout asked for: the secret never appears.
class QtSecureTextField final : public QtWidgetTextField<SecureTextField, QLineEdit> {
  public:
    explicit QtSecureTextField(QLineEdit& edit) : QtWidgetTextField(edit) {
        edit.setEchoMode(QLineEdit::Password);
    }
};

// A field that only shows text. Plain text, so that what is set is shown to the letter.
class QtLabelTextField final : public QtWidgetTextField<TextField, QLabel> {
  public:
    explicit QtLabelTextField(QLabel& label) : QtWidgetTextField(label) {
        label.setTextFormat(Qt::PlainText);
    }
};

}  // namespace toolkit
