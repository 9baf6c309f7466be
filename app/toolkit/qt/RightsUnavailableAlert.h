// The alert that says administrator rights cannot be had, and why: once for each thing the user
// does, not once for each administrator line it runs.
#pragma once

#include <QObject>
#include <string>

#include "app/toolkit/AlertPanel.h"

namespace toolkit {

class RightsUnavailableAlert final : public QObject {
  public:
    explicit RightsUnavailableAlert(AlertPanel& alerts);

    // Shows the alert unless it was shown since the user last clicked or typed.
    void show(const std::string& why);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AlertPanel& alerts_;
    bool shownForThisAction_ = false;
};

}  // namespace toolkit
