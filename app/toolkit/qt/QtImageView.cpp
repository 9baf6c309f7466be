/*
 * Picks the picture file that suits the screen's density, loads it and hands it to a callable that
 * knows how to show it. The two public constructors differ only in that callable, so loading,
 * naming and error handling are shared by labels and buttons.
 */
#include "app/toolkit/qt/QtImageView.h"

#include <QFileInfo>
#include <QPixmap>

#include <filesystem>
#include <iostream>

namespace toolkit {

namespace {

constexpr double kHighDensityRatio = 2.0;

std::string highDensityName(const std::string& name) {
    const std::filesystem::path path(name);
    return (path.parent_path() / (path.stem().string() + "@2x" + path.extension().string()))
        .string();
}

}  // namespace

PictureFile pictureFileForScreen(const std::string& folder, const std::string& name,
                                 double screenPixelRatio) {
    // A ratio of 1.5 also tries the denser file, which still reports 2.0, since that is the file's
    // own density and not the screen's.
    if (screenPixelRatio > 1.0) {
        std::string sharp = folder + "/" + highDensityName(name);
        if (QFileInfo::exists(QString::fromStdString(sharp))) {
            return {std::move(sharp), kHighDensityRatio};
        }
    }
    return {folder + "/" + name, 1.0};
}

QtImageView::QtImageView(QLabel& label, std::string resourceFolder)
    : QtImageView(
          label, [&label](const QPixmap& picture) { label.setPixmap(picture); },
          std::move(resourceFolder)) {}

QtImageView::QtImageView(QAbstractButton& button, std::string resourceFolder)
    : QtImageView(
          button,
          [&button](const QPixmap& picture) {
              button.setIcon(picture);
              // A null picture has no size, so the icon size stays as it was.
              if (!picture.isNull()) button.setIconSize(picture.deviceIndependentSize().toSize());
          },
          std::move(resourceFolder)) {}

QtImageView::QtImageView(QWidget& view, std::function<void(const QPixmap&)> show,
                         std::string resourceFolder)
    : view_(view), show_(std::move(show)), resourceFolder_(std::move(resourceFolder)) {}

void QtImageView::setImageNamed(const std::string& name) {
    // The "=" is part of the prefix, so that a name does not match a longer one that begins with
    // it.
    const QString prefix = QString::fromStdString(name) + "=";
    for (const QString& entry : view_.property(kPictureDescriptionsProperty).toStringList()) {
        if (entry.startsWith(prefix)) view_.setAccessibleName(entry.mid(prefix.size()));
    }
    const PictureFile file = pictureFileForScreen(resourceFolder_, name, view_.devicePixelRatioF());
    QPixmap picture;
    if (!picture.load(QString::fromStdString(file.path))) {
        std::cerr << "VPN Quillon: cannot show the picture \"" << name << "\": " << file.path
                  << " is missing or unreadable\n";
        show_(QPixmap());
        return;
    }
    // Must come before show_: a button takes its icon size from it, so 128 pixels at ratio 2.0
    // become 64 units.
    picture.setDevicePixelRatio(file.devicePixelRatio);
    show_(picture);
}

}  // namespace toolkit
