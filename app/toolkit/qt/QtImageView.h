// An image view over a Qt label, showing pictures from the bundle's resource folder.
#pragma once

#include <QLabel>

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

class QtImageView final : public ImageView {
  public:
    QtImageView(QLabel& label, std::string resourceFolder);

    // A picture that cannot be loaded empties the view and is reported on standard error.
    void setImageNamed(const std::string& name) override;

  private:
    QLabel& label_;
    std::string resourceFolder_;
};

}  // namespace toolkit
