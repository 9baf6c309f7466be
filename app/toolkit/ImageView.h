// An image view that shows a picture found by name among the application's resources.
#pragma once

#include <string>

namespace toolkit {

class ImageView {
  public:
    virtual ~ImageView() = default;
    // imageNamed: then setImage: — `name` is a picture's file name in the resource folder.
    virtual void setImageNamed(const std::string& name) = 0;
};

}  // namespace toolkit
