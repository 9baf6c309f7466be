/*
 * Turns a Designer form into a checked set of outlets, and fails at load rather than leave a
 * control missing or an action unbound. Loading reads the form, confirms that its top is a main
 * window, and constructs the layout object, whose member initialisers look up each outlet by name.
 * Actions are then bound and the window's fields, texts and frame adjusted. Each failure is thrown
 * as a LayoutError, and ownership by smart pointers frees whatever was built up to then.
 */
#include "app/toolkit/qt/QtWindowLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QUiLoader>

#include <set>

#include "app/toolkit/qt/ControlActions.h"
#include "app/toolkit/qt/DefaultButton.h"
#include "app/toolkit/qt/SecondaryText.h"
#include "app/toolkit/qt/SingleLineField.h"

namespace toolkit {

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string className(const QObject& object) { return object.metaObject()->className(); }

}  // namespace

std::unique_ptr<QtWindowLayout> QtWindowLayout::load(const std::string& path,
                                                     const std::string& resourceFolder,
                                                     const ActionTable& actions) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw LayoutError("cannot open the window layout " + inQuotes(path) + ": " +
                          file.errorString().toStdString());
    }
    // The loader loads every Designer plugin it finds as it is built; the layout needs none of
    // them, and one of them brings in the whole of Qt Quick.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    // Emptied only while the loader is constructed, then put back at once, because the paths are
    // global to the application and Qt finds its other plugins through them.
    QCoreApplication::setLibraryPaths({});
    QUiLoader loader;
    QCoreApplication::setLibraryPaths(libraryPaths);
    std::unique_ptr<QWidget> root(loader.load(&file));
    if (!root) {
        throw LayoutError("cannot read the window layout " + inQuotes(path) + ": " +
                          loader.errorString().toStdString());
    }
    // This check is what makes the static_cast below valid.
    if (qobject_cast<QMainWindow*>(root.get()) == nullptr) {
        throw LayoutError("the window layout " + inQuotes(path) + " describes a " +
                          className(*root) + ", not a QMainWindow");
    }
    // The constructor is private, so std::make_unique cannot be used here. The released pointer
    // goes straight into a new owner.
    std::unique_ptr<QtWindowLayout> layout(
        new QtWindowLayout(std::unique_ptr<QMainWindow>(static_cast<QMainWindow*>(root.release())),
                           path, resourceFolder));
    layout->bindActions(actions);
    QMainWindow& window = *layout->root_;
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) keepSingleLine(*field);
    pressDefaultButtonOnReturn(window);
    fadeSecondaryTexts(window);
    // The window takes the size of its form, as the Mac's utility windows do: there is nothing
    // to gain from a larger one, so it cannot be resized or maximised.
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    return layout;
}

// Members are initialised in the order the class declares them, not in the order of this list. The
// lookups by control() read root_ and path_, so those two must stay declared ahead of the outlets.
QtWindowLayout::QtWindowLayout(std::unique_ptr<QMainWindow> root, std::string path,
                               const std::string& resourceFolder)
    : root_(std::move(root)),
      path_(std::move(path)),
      window(*root_),
      userName(control<QLineEdit>("userName")),
      startAddress(control<QLineEdit>("startAddress")),
      endAddress(control<QLineEdit>("endAddress")),
      primaryDNS(control<QLineEdit>("primaryDNS")),
      secondaryDNS(control<QLineEdit>("secondaryDNS")),
      mydnsSearchDomain(control<QLineEdit>("mydnsSearchDomain")),
      myComputerIP(control<QLineEdit>("myComputerIP")),
      statusText(control<QLabel>("statusText")),
      versionText(control<QLabel>("versionText")),
      passWord(control<QLineEdit>("passWord")),
      sharedSecret(control<QLineEdit>("sharedSecret")),
      useWABButton(control<QCheckBox>("useWABButton")),
      onSwitch(control<QAbstractButton>("onSwitch"), resourceFolder),
      onStatus(control<QLabel>("onStatus"), resourceFolder) {
    // A missing check box leaves the pointer null, so users of it must test it first. One of the
    // wrong kind still throws.
    if (auto* checkBox = optionalControl<QCheckBox>("startupCheckbox")) {
        startupCheckbox = std::make_unique<QtButton>(*checkBox);
    }
}

template <class Widget>
Widget* QtWindowLayout::optionalControl(const char* name) const {
    // Searches for any widget of that name, at any depth, and checks its kind afterwards. Asking
    // for the wanted kind directly would report a control of the wrong kind as missing.
    QWidget* found = root_->findChild<QWidget*>(name);
    if (found == nullptr) return nullptr;
    auto* widget = qobject_cast<Widget*>(found);
    if (widget == nullptr) {
        throw LayoutError("in the window layout " + inQuotes(path_) + ", the control " +
                          inQuotes(name) + " is a " + className(*found) + " where a " +
                          Widget::staticMetaObject.className() + " is needed");
    }
    return widget;
}

// Turns a missing control into an error, so that outlets can hold plain references.
template <class Widget>
Widget& QtWindowLayout::control(const char* name) const {
    Widget* widget = optionalControl<Widget>(name);
    if (widget == nullptr) {
        throw LayoutError("the window layout " + inQuotes(path_) + " has no control named " +
                          inQuotes(name));
    }
    return *widget;
}

// Checks both directions: the first loop rejects a control whose action is not in the table, the
// second an action that no control sends. With a table of "start" and "stop" and a form that names
// only "start", the first loop passes and the second throws for "stop".
void QtWindowLayout::bindActions(const ActionTable& actions) {
    std::set<std::string> sent;
    for (QObject* control : root_->findChildren<QObject*>()) {
        const QVariant named = control->property(kActionProperty);
        // A control without the property gives an invalid variant and is skipped; an empty name is
        // still looked up in the table.
        if (!named.isValid()) continue;
        const std::string action = named.toString().toStdString();
        const std::string where = "in the window layout " + inQuotes(path_) + ", the control " +
                                  inQuotes(control->objectName().toStdString());
        const auto bound = actions.find(action);
        if (bound == actions.end()) {
            throw LayoutError(where + " sends the unknown action " + inQuotes(action));
        }
        const Sender sender = control;
        // The callable is copied out of the table, so the table need not outlive the load.
        if (!sendActionOnActivation(*control,
                                    [callable = bound->second, sender] { callable(sender); })) {
            throw LayoutError(where + " is a " + className(*control) + ", which sends no action");
        }
        // Several controls may send the same action; the set keeps its name once.
        sent.insert(action);
    }
    for (const auto& [action, callable] : actions) {
        if (!sent.contains(action)) {
            throw LayoutError("in the window layout " + inQuotes(path_) +
                              ", no control sends the action " + inQuotes(action));
        }
    }
}

}  // namespace toolkit
