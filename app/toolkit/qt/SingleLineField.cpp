#include "app/toolkit/qt/SingleLineField.h"

#include <QValidator>

#include <algorithm>

namespace toolkit {

namespace {

bool isLineBreak(QChar c) {
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == QChar(0x85) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool isControl(QChar c) { return c.category() == QChar::Other_Control; }

QString firstLineWithoutControls(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (isLineBreak(c)) break;
        if (!isControl(c)) kept += c;
    }
    return kept;
}

struct Kept {
    QString text;
    int cursor;  // at the end of what came in, as after a paste
};

Kept keep(const QString& before, const QString& after) {
    // What came in lies between the longest common start and end of the two texts.
    const qsizetype most = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < most && before[start] == after[start]) ++start;
    qsizetype end = 0;
    while (end < most - start && before[before.size() - 1 - end] == after[after.size() - 1 - end]) {
        ++end;
    }
    const QString upToCursor =
        firstLineWithoutControls(after.left(start)) +
        firstLineWithoutControls(after.mid(start, after.size() - start - end));
    return {upToCursor + firstLineWithoutControls(after.right(end)),
            static_cast<int>(upToCursor.size())};
}

// A validator sees every change of the field's text before it shows, whatever made it; it keeps
// the text of the last change to tell what came in.
class SingleLineValidator final : public QValidator {
  public:
    explicit SingleLineValidator(QLineEdit& field) : QValidator(&field), last_(field.text()) {
        connect(&field, &QLineEdit::textChanged, this,
                [this](const QString& text) { last_ = text; });
    }

    State validate(QString& text, int& cursor) const override {
        if (std::any_of(text.cbegin(), text.cend(),
                        [](QChar c) { return isControl(c) || isLineBreak(c); })) {
            const Kept kept = keep(last_, text);
            text = kept.text;
            cursor = kept.cursor;
        }
        return Acceptable;
    }

  private:
    QString last_;
};

}  // namespace

void keepSingleLine(QLineEdit& field) {
    field.setText(firstLineWithoutControls(field.text()));
    field.setValidator(new SingleLineValidator(field));
}

}  // namespace toolkit
