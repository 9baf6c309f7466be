// Secondary texts (hints, the version): paler than the rest, never below the contrast that
// people with low vision need to read them (WCAG AA for normal text, 4.5:1).
#pragma once

#include <QColor>
#include <QWidget>

namespace toolkit {

inline constexpr double kReadableContrast = 4.5;

// The WCAG 2 contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `text` faded towards `background`, as far as a contrast of kReadableContrast allows.
QColor secondaryTextColor(const QColor& text, const QColor& background);

// The dynamic property by which the layout marks a label as secondary text.
inline constexpr const char* kSecondaryTextProperty = "secondaryText";

// Gives every label of `window` marked as secondary text the faded colour of the window's palette.
void fadeSecondaryTexts(QWidget& window);

}  // namespace toolkit
