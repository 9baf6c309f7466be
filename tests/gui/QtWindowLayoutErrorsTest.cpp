// A window layout that is missing, unreadable or lacks what the controller needs: a readable
// error naming the file and the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>

#include <QTemporaryDir>
#include <cctype>

#include "app/toolkit/qt/QtWindowLayout.h"
#include "tests/gui/QtTestEnvironment.h"

namespace {

using ::testing::HasSubstr;

// Feeds window layouts to QtWindowLayout::load and checks the text of the error that comes back.
// The unchanged built layout must load and a path with no file must not; each remaining case takes
// the text of the built layout, swaps one fragment, writes the result to a temporary folder and
// loads that copy. The loads go through one helper that turns a LayoutError into its message, so
// an empty string means success.
toolkit::ActionTable allActions() {
    toolkit::ActionTable actions;
    // The set must match the layout both ways: loading reports a control whose action is not in
    // this table, and also a table entry that no control sends.
    for (const char* name : {"startupItem", "useWABAction", "saveConfig", "loadConfig", "terminate",
                             "setUpClient", "showServerLog"}) {
        actions[name] = [](toolkit::Sender) {};
    }
    return actions;
}

std::string builtLayout() {
    QFile file(QString::fromStdString(guitest::builtBundle().pathForResource("MainWindow.ui")));
    // Throws here so that a missing bundle file is not mistaken for a layout that lacks the
    // fragment to replace.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no built layout");
    return file.readAll().toStdString();
}

// The error that loading `path` gives, or "" when it loads.
std::string loadError(const std::string& path) {
    // Only a LayoutError becomes text; another exception reaches GoogleTest and fails the test.
    try {
        toolkit::QtWindowLayout::load(path, guitest::builtBundle().resourcePath(), allActions());
    } catch (const toolkit::LayoutError& error) {
        return error.what();
    }
    return "";
}

TEST(QtWindowLayoutErrors, TheBuiltLayoutLoads) {
    EXPECT_EQ(loadError(guitest::builtBundle().pathForResource("MainWindow.ui")), "");
}

TEST(QtWindowLayoutErrors, AMissingFileIsReported) {
    const QTemporaryDir folder;
    const std::string path = folder.filePath("MainWindow.ui").toStdString();
    const std::string error = loadError(path);
    EXPECT_THAT(error, HasSubstr("cannot open the window layout \"" + path + "\""));
}

// The built layout with one fault put in: the text `from` (which must be in it) becomes `to`.
struct BrokenLayout {
    // Names the case in failure messages and, cut down to letters and digits, in the test name, so
    // it must stay unique in that form.
    const char* fault;
    std::string from;
    std::string to;
    std::string expectedError;
};

void PrintTo(const BrokenLayout& broken, std::ostream* out) { *out << broken.fault; }

class QtWindowLayoutFaults : public ::testing::TestWithParam<BrokenLayout> {};

TEST_P(QtWindowLayoutFaults, AreReportedWithTheFile) {
    const BrokenLayout& broken = GetParam();
    std::string text = builtLayout();
    // Only the first occurrence is replaced. The case that drops "terminate" therefore relies on
    // its fragment standing in the layout once: a second one would still send the action.
    const auto at = text.find(broken.from);
    ASSERT_NE(at, std::string::npos) << "the built layout no longer holds: " << broken.from;
    text.replace(at, broken.from.size(), broken.to);

    const QTemporaryDir folder;
    const QString path = folder.filePath("MainWindow.ui");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    // Closing flushes the text before the loader opens the same path.
    file.close();

    const std::string error = loadError(path.toStdString());
    EXPECT_THAT(error, HasSubstr("\"" + path.toStdString() + "\""));
    EXPECT_THAT(error, HasSubstr(broken.expectedError));
}

// The action cases show that names are compared whole: one trailing colon makes "saveConfig:"
// unknown. The last case keeps its opening tag and adds a property behind it, so a line edit gets
// an action it cannot send.
INSTANTIATE_TEST_SUITE_P(
    Faults, QtWindowLayoutFaults,
    ::testing::Values(
        BrokenLayout{"not XML", "<ui version=", "<ui version=<<", "cannot read the window layout"},
        BrokenLayout{"no main window", R"(<widget class="QMainWindow" name="window">)",
                     R"(<widget class="QWidget" name="window">)",
                     "describes a QWidget, not a QMainWindow"},
        BrokenLayout{"an outlet missing", R"(name="sharedSecret")", R"(name="sharedSecretField")",
                     "has no control named \"sharedSecret\""},
        BrokenLayout{"an outlet of the wrong kind", R"(<widget class="QLineEdit" name="userName">)",
                     R"(<widget class="QLabel" name="userName">)",
                     "the control \"userName\" is a QLabel where a QLineEdit is needed"},
        BrokenLayout{"the checkbox as a push button",
                     R"(<widget class="QCheckBox" name="useWABButton">)",
                     R"(<widget class="QPushButton" name="useWABButton">)",
                     "the control \"useWABButton\" is a QPushButton where a QCheckBox is needed"},
        BrokenLayout{"an unknown action", "<string>saveConfig</string>",
                     "<string>saveConfig:</string>", "sends the unknown action \"saveConfig:\""},
        BrokenLayout{"an action without a control", "<string>terminate</string>",
                     "<string>saveConfig</string>", "no control sends the action \"terminate\""},
        BrokenLayout{"an action on a control that cannot send it",
                     R"(<widget class="QLineEdit" name="endAddress">)",
                     R"(<widget class="QLineEdit" name="endAddress">
                        <property name="action" stdset="0"><string>saveConfig</string></property>)",
                     "the control \"endAddress\" is a QLineEdit, which sends no action"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name: "not XML"
        // becomes "notXML".
        std::string name;
        for (const char c : std::string(info.param.fault)) {
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
        return name;
    });

}  // namespace
