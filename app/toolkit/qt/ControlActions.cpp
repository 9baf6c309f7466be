#include "app/toolkit/qt/ControlActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMouseEvent>

namespace toolkit {

namespace {

// A label has no click of its own: this watches its mouse events and acts as a button would,
// firing on a release over the label that ends a press begun on it.
class LabelClick final : public QObject {
  public:
    LabelClick(QLabel& label, std::function<void()> action)
        : QObject(&label), label_(label), action_(std::move(action)) {
        label.setCursor(Qt::PointingHandCursor);
        label.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = true;
        } else if (std::exchange(pressed_, false) &&
                   label_.rect().contains(mouse->position().toPoint())) {
            action_();
        }
        return false;
    }

  private:
    QLabel& label_;
    std::function<void()> action_;
    bool pressed_ = false;
};

}  // namespace

bool sendActionOnActivation(QObject& control, std::function<void()> action) {
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    } else if (auto* menuItem = qobject_cast<QAction*>(&control)) {
        QObject::connect(menuItem, &QAction::triggered, menuItem, [action] { action(); });
    } else if (auto* label = qobject_cast<QLabel*>(&control)) {
        new LabelClick(*label, std::move(action));
    } else {
        return false;
    }
    return true;
}

}  // namespace toolkit
