// Single-line fields hold no line break and no control character, however the text came in
// (typed, pasted, dropped or set): a line break in a value forges lines in the files written
// from it, and a control character makes a property list unreadable to other XML readers.
#pragma once

#include <QLineEdit>

namespace toolkit {

// From now on `field` keeps only single-line texts, its current one included. When a change
// brings in a line break or a control character, the field keeps, of the text that came in, its
// first line without its control characters; the text around it stays as it was.
void keepSingleLine(QLineEdit& field);

}  // namespace toolkit
