// Text fields over Qt widgets: editable and secure fields over QLineEdit, display fields over
// QLabel.
#pragma once

#include <QLabel>
#include <QLineEdit>

#include "app/toolkit/TextField.h"

namespace toolkit {

template <class Interface>
class QtLineEditField : public Interface {
  public:
    explicit QtLineEditField(QLineEdit& edit) : edit_(edit) {}

    std::string stringValue() const override { return edit_.text().toStdString(); }
    void setStringValue(const std::string& text) override {
        edit_.setText(QString::fromStdString(text));
    }
    void setEnabled(bool enabled) override { edit_.setEnabled(enabled); }
    bool isEnabled() const override { return edit_.isEnabled(); }

    QLineEdit& widget() const { return edit_; }

  private:
    QLineEdit& edit_;
};

using QtTextField = QtLineEditField<TextField>;

// Shows a bullet for every character whatever the layout asked for: the secret never appears.
class QtSecureTextField final : public QtLineEditField<SecureTextField> {
  public:
    explicit QtSecureTextField(QLineEdit& edit) : QtLineEditField(edit) {
        edit.setEchoMode(QLineEdit::Password);
    }
};

// A field that only shows text. Plain text, so that what is set is shown to the letter.
class QtLabelTextField final : public TextField {
  public:
    explicit QtLabelTextField(QLabel& label) : label_(label) { label.setTextFormat(Qt::PlainText); }

    std::string stringValue() const override { return label_.text().toStdString(); }
    void setStringValue(const std::string& text) override {
        label_.setText(QString::fromStdString(text));
    }
    void setEnabled(bool enabled) override { label_.setEnabled(enabled); }
    bool isEnabled() const override { return label_.isEnabled(); }

    QLabel& widget() const { return label_; }

  private:
    QLabel& label_;
};

}  // namespace toolkit
