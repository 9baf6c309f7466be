// An image view over a Qt label or button, showing pictures from the bundle's resource folder and
// naming each picture to screen readers as the layout describes it.
#pragma once

#include <QAbstractButton>
#include <QLabel>

#include <functional>
#include <string>

#include "app/toolkit/ImageView.h"

namespace toolkit {

struct PictureFile {
    std::string path;
    double devicePixelRatio;  // pixels of the file per unit of the screen's layout
};

// The file to load for the picture `name` on a screen with `screenPixelRatio`: its "@2x" variant
// ("onswitch@2x.png" for "onswitch.png") on a high-density screen when the folder holds one,
// otherwise the picture itself.
PictureFile pictureFileForScreen(const std::string& folder, const std::string& name,
                                 double screenPixelRatio);

// The dynamic property by which the layout says what each picture of a view means, one
// "file name=description" per entry: the description becomes the view's accessible name while
// that picture shows ("offswitch.png=VPN server: stopped").
inline constexpr const char* kPictureDescriptionsProperty = "pictureDescriptions";

class QtImageView final : public ImageView {
  public:
    QtImageView(QLabel& label, std::string resourceFolder);
    // The picture as the button's icon, at the picture's size.
    QtImageView(QAbstractButton& button, std::string resourceFolder);

    // A picture that cannot be loaded empties the view and is reported on standard error.
    void setImageNamed(const std::string& name) override;

  private:
    QtImageView(QWidget& view, std::function<void(const QPixmap&)> show,
                std::string resourceFolder);

    QWidget& view_;
    std::function<void(const QPixmap&)> show_;
    std::string resourceFolder_;
};

}  // namespace toolkit
