// Draws the window's four pictures, each at 1x and 2x: the start/stop switch off and on, and the
// red and green status lights; and the application's icon. Run at build time:
// draw_pictures OUTPUT_FOLDER, or draw_pictures --icon-theme FOLDER for the icon in the sizes of a
// desktop's icon theme (FOLDER/NxN/apps/vpn-quillon.png).
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Sizes in layout units; a 2x picture has twice as many pixels for the same size on screen.
constexpr QSizeF kSwitchSize(60, 34);
constexpr QSizeF kLightSize(18, 18);
constexpr QSizeF kIconSize(64, 64);

// A rounded track with a knob that sits on the left when off and on the right when on. The track
// carries the usual marks: a bar ("I") beside the knob when on, a ring ("O") when off.
void drawSwitch(QPainter& painter, bool on) {
    const QRectF track(2, 2, 56, 29);
    const double radius = track.height() / 2;

    QLinearGradient fill(track.topLeft(), track.bottomLeft());
    fill.setColorAt(0, on ? QColor(38, 168, 70) : QColor(196, 197, 204));
    fill.setColorAt(1, on ? QColor(64, 204, 100) : QColor(226, 227, 232));
    painter.setPen(QPen(on ? QColor(27, 128, 52) : QColor(158, 159, 168), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const double knobSize = track.height() - 5;
    const double markCentreX = on ? track.left() + radius : track.right() - radius;
    const QPointF markCentre(markCentreX, track.center().y());
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRoundedRect(QRectF(markCentre.x() - 1.25, markCentre.y() - 5.5, 2.5, 11), 1.25,
                                1.25);
    } else {
        painter.setPen(QPen(QColor(128, 129, 138), 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(markCentre, 4.5, 4.5);
    }

    const double knobX = on ? track.right() - 2.5 - knobSize : track.left() + 2.5;
    const QRectF knob(knobX, track.top() + 2.5, knobSize, knobSize);
    painter.setPen(Qt::NoPen);
    for (const auto& [offset, alpha] :
         {std::pair{1.6, 22}, std::pair{1.0, 34}, std::pair{0.5, 40}}) {
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawEllipse(knob.translated(0, offset).adjusted(-offset / 2, 0, offset / 2, 0));
    }
    QLinearGradient shine(knob.topLeft(), knob.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255));
    shine.setColorAt(1, QColor(236, 236, 240));
    painter.setPen(QPen(QColor(0, 0, 0, 50), 0.8));
    painter.setBrush(shine);
    painter.drawEllipse(knob);
}

// A round lamp: a dark rim, a body lit from the centre, and a soft highlight near the top.
void drawLight(QPainter& painter, const QColor& colour) {
    const QRectF rim(1, 1, 16, 16);
    QLinearGradient rimShade(rim.topLeft(), rim.bottomLeft());
    rimShade.setColorAt(0, QColor(0, 0, 0, 110));
    rimShade.setColorAt(1, QColor(0, 0, 0, 45));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rimShade);
    painter.drawEllipse(rim);

    const QRectF body = rim.adjusted(1, 1, -1, -1);
    QRadialGradient glow(body.center() + QPointF(0, 1.5), body.width() / 2 + 1);
    glow.setColorAt(0, colour.lighter(150));
    glow.setColorAt(0.55, colour);
    glow.setColorAt(1, colour.darker(160));
    painter.setBrush(glow);
    painter.drawEllipse(body);

    const QRectF highlight(body.left() + 3, body.top() + 1, body.width() - 6, body.height() * 0.45);
    QLinearGradient sheen(highlight.topLeft(), highlight.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 210));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(sheen);
    painter.drawEllipse(highlight);
}

// A blue tile with a white shield, the server's green light at its heart.
void drawIcon(QPainter& painter) {
    const QRectF tile(3, 3, 58, 58);
    QLinearGradient sky(tile.topLeft(), tile.bottomLeft());
    sky.setColorAt(0, QColor(58, 132, 214));
    sky.setColorAt(1, QColor(28, 82, 160));
    painter.setPen(QPen(QColor(20, 60, 120), 1));
    painter.setBrush(sky);
    painter.drawRoundedRect(tile, 13, 13);

    QPainterPath shield;
    shield.moveTo(32, 12);
    shield.cubicTo(40, 16, 46, 17, 50, 17);
    shield.cubicTo(50, 36, 44, 46, 32, 53);
    shield.cubicTo(20, 46, 14, 36, 14, 17);
    shield.cubicTo(18, 17, 24, 16, 32, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawPath(shield);

    painter.save();
    painter.translate(23, 22);
    drawLight(painter, QColor(46, 190, 72));
    painter.restore();
}

bool savePicture(const QString& path, QSizeF size, qreal scale, const Drawing& draw) {
    QImage picture((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        draw(painter);
    }
    if (picture.save(path, "PNG")) return true;
    std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

// The icon at each size a desktop's icon theme looks up, drawn at that size rather than scaled
// from another picture.
bool saveIconTheme(const QString& folder) {
    bool saved = true;
    for (const int pixels : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString size = QString::number(pixels);
        const QString apps = folder + "/" + size + "x" + size + "/apps";
        saved &= QDir().mkpath(apps) && savePicture(apps + "/vpn-quillon.png", kIconSize,
                                                    pixels / kIconSize.width(), drawIcon);
    }
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--icon-theme") == 0) {
        return saveIconTheme(QString::fromLocal8Bit(argv[2])) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures OUTPUT_FOLDER | --icon-theme FOLDER\n");
        return EXIT_FAILURE;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        const char* name;
        QSizeF size;
        Drawing draw;
    } pictures[] = {
        {"offswitch", kSwitchSize, [](QPainter& p) { drawSwitch(p, false); }},
        {"onswitch", kSwitchSize, [](QPainter& p) { drawSwitch(p, true); }},
        {"red", kLightSize, [](QPainter& p) { drawLight(p, QColor(222, 52, 42)); }},
        {"green", kLightSize, [](QPainter& p) { drawLight(p, QColor(46, 190, 72)); }},
        {"VPN Quillon", kIconSize, drawIcon},
    };
    bool saved = true;
    for (const auto& picture : pictures) {
        const QString base = folder + "/" + picture.name;
        saved &= savePicture(base + ".png", picture.size, 1, picture.draw);
        saved &= savePicture(base + "@2x.png", picture.size, 2, picture.draw);
    }
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}
