// Single-line fields hold no line break and no control character, however the text came in
// (typed, pasted, dropped or set): a line break in a value forges lines in the files written
// from it, and a control character makes a property list unreadable to other XML readers.
#pragma once

#include <QLineEdit>
#include <QString>

namespace toolkit {

// The text that a single-line field keeps when its text `before` became `after`: of the text that
// came in, its first line only, with its control characters dropped; the text around it stays.
QString keptSingleLine(const QString& before, const QString& after);

// From now on `field` keeps only single-line texts (its current text included).
void keepSingleLine(QLineEdit& field);

}  // namespace toolkit
