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
    if (screenPixelRatio > 1.0) {
        std::string sharp = folder + "/" + highDensityName(name);
        if (QFileInfo::exists(QString::fromStdString(sharp))) {
            return {std::move(sharp), kHighDensityRatio};
        }
    }
    return {folder + "/" + name, 1.0};
}

QtImageView::QtImageView(QLabel& label, std::string resourceFolder)
    : label_(label), resourceFolder_(std::move(resourceFolder)) {}

void QtImageView::setImageNamed(const std::string& name) {
    const PictureFile file =
        pictureFileForScreen(resourceFolder_, name, label_.devicePixelRatioF());
    QPixmap picture;
    if (!picture.load(QString::fromStdString(file.path))) {
        std::cerr << "VPN Quillon: cannot show the picture \"" << name << "\": " << file.path
                  << " is missing or unreadable\n";
        label_.clear();
        return;
    }
    picture.setDevicePixelRatio(file.devicePixelRatio);
    label_.setPixmap(picture);
}

}  // namespace toolkit
