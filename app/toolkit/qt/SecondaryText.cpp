/*
 * Fades marked labels towards their background by trying blends from the palest down and keeping
 * the first that is still readable.
 */
#include "app/toolkit/qt/SecondaryText.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// The palest fade tried: beyond it secondary text looks disabled, whatever the contrast.
constexpr double kMostFade = 0.5;
constexpr double kFadeStep = 0.05;

// The channels are made linear before they are weighted, because stored sRGB values do not grow in
// proportion to light.
double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Ordering the two luminances makes the result independent of the argument order and never
    // below 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor secondaryTextColor(const QColor& text, const QColor& background) {
    // Black on white at share 0.5 gives about 3.98 and is refused; 0.45 gives about 4.76 and is
    // returned.
    for (double share = kMostFade; share > 0; share -= kFadeStep) {
        const QColor faded = mix(text, background, share);
        if (contrastRatio(faded, background) >= kReadableContrast) return faded;
    }
    // Text too close to its background for any fade comes back unchanged.
    return text;
}

void fadeSecondaryTexts(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->property(kSecondaryTextProperty).toBool()) continue;
        QPalette palette = label->palette();
        // The disabled group keeps its own colour, so a disabled label still looks disabled.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText,
                             secondaryTextColor(palette.color(group, QPalette::WindowText),
                                                palette.color(group, QPalette::Window)));
        }
        label->setPalette(palette);
    }
}

}  // namespace toolkit
