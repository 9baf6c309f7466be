// The window layout of the bundle: its outlets, its secure fields and the actions of its controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/gui/LoadedWindow.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using guitest::LoadedWindow;
using guitest::SentAction;

// Checks that the loaded layout joins the controller to the Qt controls in both directions.
// Outlets are tested by setting a value through the controller and reading it from the control of
// that name, or by typing into the control and reading through the outlet. Actions are tested by
// clicking or triggering a control and comparing what the fixture recorded in `sent`, the sender
// included. That record grows during a test, so the test that clicks through a table clears it
// before each click.
enum class FieldKind { editable, secure, display };

struct TextOutlet {
    const char* name;
    // Picks the checks: a display outlet is looked up as a QLabel, the other two kinds as a
    // QLineEdit, whose echo mode must then fit the kind.
    FieldKind kind;
    // Takes the controller as an argument because the table outlives each test and its controller.
    std::function<toolkit::TextField*(VPN_VantorelAppDelegate&)> outlet;
};

const TextOutlet kTextOutlets[] = {
    {"userName", FieldKind::editable, [](auto& c) { return c.userName; }},
    {"passWord", FieldKind::secure, [](auto& c) { return c.passWord; }},
    {"startAddress", FieldKind::editable, [](auto& c) { return c.startAddress; }},
    {"endAddress", FieldKind::editable, [](auto& c) { return c.endAddress; }},
    {"primaryDNS", FieldKind::editable, [](auto& c) { return c.primaryDNS; }},
    {"secondaryDNS", FieldKind::editable, [](auto& c) { return c.secondaryDNS; }},
    {"mydnsSearchDomain", FieldKind::editable, [](auto& c) { return c.mydnsSearchDomain; }},
    {"myComputerIP", FieldKind::editable, [](auto& c) { return c.myComputerIP; }},
    {"sharedSecret", FieldKind::secure, [](auto& c) { return c.sharedSecret; }},
    {"statusText", FieldKind::display, [](auto& c) { return c.statusText; }},
    {"versionText", FieldKind::display, [](auto& c) { return c.versionText; }},
};

TEST_F(LoadedWindow, EachTextOutletDrivesTheControlOfItsNameAndKind) {
    for (const TextOutlet& outlet : kTextOutlets) {
        SCOPED_TRACE(outlet.name);
        toolkit::TextField* field = outlet.outlet(controller);
        ASSERT_NE(field, nullptr);
        // The text differs for each outlet, so one that drives another's control leaves the wrong
        // text in the control of its own name.
        const std::string probe = std::string("probe of ") + outlet.name;
        field->setStringValue(probe);
        if (outlet.kind == FieldKind::display) {
            EXPECT_EQ(control<QLabel>(outlet.name).text().toStdString(), probe);
            continue;
        }
        auto& edit = control<QLineEdit>(outlet.name);
        EXPECT_EQ(edit.text().toStdString(), probe);
        EXPECT_FALSE(edit.isReadOnly());
        EXPECT_EQ(edit.echoMode(),
                  outlet.kind == FieldKind::secure ? QLineEdit::Password : QLineEdit::Normal);
    }
}

TEST_F(LoadedWindow, TheOtherOutletsDriveTheirControls) {
    EXPECT_EQ(controller.window(), &layout->window);
    EXPECT_EQ(window().windowTitle(), "VPN Quillon");

    ASSERT_NE(controller.useWABButton, nullptr);
    // Both states are set, since a checkbox that ignored the outlet would still match one of them.
    controller.useWABButton->setState(toolkit::NSOnState);
    EXPECT_TRUE(control<QCheckBox>("useWABButton").isChecked());
    controller.useWABButton->setState(toolkit::NSOffState);
    EXPECT_FALSE(control<QCheckBox>("useWABButton").isChecked());

    ASSERT_NE(controller.onSwitch, nullptr);
    // A picture name goes in and a picture must come out; which one it is stays unchecked. The
    // switch is a button and shows an icon, the light is a label and shows a pixmap.
    controller.onSwitch->setImageNamed("onswitch.png");
    EXPECT_FALSE(control<QAbstractButton>("onSwitch").icon().isNull());
    ASSERT_NE(controller.onStatus, nullptr);
    controller.onStatus->setImageNamed("green.png");
    EXPECT_FALSE(control<QLabel>("onStatus").pixmap().isNull());
}

TEST_F(LoadedWindow, SecureFieldsHideWhatIsTypedButAnswerIt) {
    for (const auto& [name, field] : {std::pair{"passWord", controller.passWord},
                                      std::pair{"sharedSecret", controller.sharedSecret}}) {
        SCOPED_TRACE(name);
        auto& edit = control<QLineEdit>(name);
        // The exact match below needs the field to be empty at this point.
        QTest::keyClicks(&edit, "typed s3cret");
        EXPECT_EQ(field->stringValue(), "typed s3cret");
        // displayText() is what the screen shows; text() would give the plain characters even in
        // password mode.
        EXPECT_FALSE(edit.displayText().contains("s3cret"));

        field->setStringValue("set s3cret");
        EXPECT_EQ(field->stringValue(), "set s3cret");
        EXPECT_FALSE(edit.displayText().contains("s3cret"));
    }
}

TEST(QtSecureTextField, HidesTheTextEvenWhenTheLayoutShowsIt) {
    QLineEdit edit;
    // Starts from the plain mode, so the Password mode found below can only come from the wrapper.
    edit.setEchoMode(QLineEdit::Normal);
    toolkit::QtSecureTextField field(edit);
    field.setStringValue("s3cret");
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(field.stringValue(), "s3cret");
}

TEST_F(LoadedWindow, ADisabledFieldKeepsItsTextRefusesTypingAndStillAnswers) {
    controller.userName->setStringValue("admin");
    controller.userName->setEnabled(false);
    auto& edit = control<QLineEdit>("userName");
    QTest::keyClicks(&edit, "more");
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(controller.userName->isEnabled());
    EXPECT_EQ(controller.userName->stringValue(), "admin");
}

TEST_F(LoadedWindow, EachActionIsSentByItsControlWhenClicked) {
    const struct {
        const char* action;
        const char* control;
    } wiring[] = {
        {"startupItem", "onSwitch"},
        {"useWABAction", "useWABButton"},  // the checkbox is also the outlet that the action reads
        {"saveConfig", "saveButton"},
        {"loadConfig", "reloadButton"},
    };
    for (const auto& [action, name] : wiring) {
        SCOPED_TRACE(action);
        auto& widget = control<QWidget>(name);
        sent.clear();
        // The centre has to lie where the control takes clicks; for a checkbox that is the box and
        // its label, not the whole widget.
        QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
        EXPECT_THAT(sent, ElementsAre(SentAction{action, &widget}));
    }
}

TEST_F(LoadedWindow, TheCheckboxActionSeesTheStateTheClickGaveIt) {
    auto& checkBox = control<QCheckBox>("useWABButton");
    QTest::mouseClick(&checkBox, Qt::LeftButton, {}, checkBox.rect().center());
    QTest::mouseClick(&checkBox, Qt::LeftButton, {}, checkBox.rect().center());
    // The box starts unchecked, so the clicks give on, then off. An action sent before the state
    // changed would have recorded off, then on.
    EXPECT_THAT(checkboxStateInAction, ElementsAre(toolkit::NSOnState, toolkit::NSOffState));
}

TEST_F(LoadedWindow, SettingTheCheckboxStateSendsNoAction) {
    // In Qt a change made in code emits toggled() but not clicked(), so an action tied to
    // toggled() would show up here.
    controller.useWABButton->setState(toolkit::NSOnState);
    controller.useWABButton->setState(toolkit::NSOffState);
    EXPECT_THAT(sent, IsEmpty());
}

// The layout uses Qt's own widgets only: a Designer plugin would cost memory and launch time (the
// one for QQuickWidget brings in all of Qt Quick).
TEST_F(LoadedWindow, LoadsNoDesignerPlugin) {
    // On Linux this lists the files mapped into the whole process, so a plugin loaded by an
    // earlier test in the same run counts too.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/designer/")) << "a Designer plugin is loaded";
    EXPECT_FALSE(mapped.contains("libQt6Quick")) << "Qt Quick is loaded";
}

// File ▸ Set Up a Client… stands right above Quit (a separator between them); Window ▸ Server Log;
// each sends its action.
TEST_F(LoadedWindow, TheClientCommandsAreInTheFileAndWindowMenus) {
    auto& setUpClient = control<QAction>("setUpClientAction");
    auto& serverLog = control<QAction>("serverLogAction");
    std::vector<QAction*> fileItems;
    for (QAction* item : control<QMenu>("fileMenu").actions()) {
        // Separators are actions too; without this the item before Quit would be the separator.
        if (!item->isSeparator()) fileItems.push_back(item);
    }
    const auto quit =
        std::find(fileItems.begin(), fileItems.end(), &control<QAction>("quitAction"));
    // Quit must not come first, as `quit - 1` would then point before the list.
    ASSERT_NE(quit, fileItems.begin());
    EXPECT_EQ(*(quit - 1), &setUpClient);
    EXPECT_EQ(setUpClient.text(), "Set Up a Client…");
    // Matches the whole menu: a second item or a separator in it fails the test.
    EXPECT_THAT(control<QMenu>("windowMenu").actions(), ElementsAre(&serverLog));
    EXPECT_EQ(serverLog.text(), "Server Log");

    setUpClient.trigger();
    serverLog.trigger();

    EXPECT_THAT(sent, ElementsAre(SentAction{"setUpClient", &setUpClient},
                                  SentAction{"showServerLog", &serverLog}));
}

}  // namespace
