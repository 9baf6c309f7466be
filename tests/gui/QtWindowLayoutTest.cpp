// The window layout of the bundle: its outlets, its secure fields and the actions of its controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

#include "app/toolkit/qt/QtWindowLayout.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/gui/QtTestEnvironment.h"
#include "tests/support/ControllerHarness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using toolkit::QtWindowLayout;
using toolkit::Sender;

// Every action the application binds, each recorded with its sender when a control sends it.
struct SentAction {
    std::string action;
    Sender sender;
    bool operator==(const SentAction&) const = default;
};

class LoadedWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        toolkit::ActionTable actions;
        for (const char* name : {"startupItem", "useWABAction", "saveConfig", "loadConfig",
                                 "terminate", "setUpClient", "showServerLog"}) {
            actions[name] = [this, name](Sender sender) { sent.push_back({name, sender}); };
        }
        // The checkbox's state as its action sees it.
        actions["useWABAction"] = [this](Sender sender) {
            sent.push_back({"useWABAction", sender});
            checkboxStateInAction.push_back(controller.useWABButton->state());
        };
        layout = QtWindowLayout::load(services.bundle.pathForResource("MainWindow.ui"),
                                      services.bundle.resourcePath(), actions);
        layout->connect(controller);
    }

    template <class Widget>
    Widget& control(const char* name) {
        auto* widget = window().findChild<Widget*>(name);
        if (widget == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }
    QMainWindow& window() { return layout->window.widget(); }

    exec::RecordingAuthorization authorization;
    testsupport::ServiceDoubles services{authorization, QUILLON_BUNDLE_CONTENTS};
    VPN_VantorelAppDelegate controller{services.services()};
    std::unique_ptr<QtWindowLayout> layout;
    std::vector<SentAction> sent;
    std::vector<int> checkboxStateInAction;
};

enum class FieldKind { editable, secure, display };

struct TextOutlet {
    const char* name;
    FieldKind kind;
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
    controller.useWABButton->setState(toolkit::NSOnState);
    EXPECT_TRUE(control<QCheckBox>("useWABButton").isChecked());
    controller.useWABButton->setState(toolkit::NSOffState);
    EXPECT_FALSE(control<QCheckBox>("useWABButton").isChecked());

    for (const auto& [name, view] :
         {std::pair{"onSwitch", controller.onSwitch}, std::pair{"onStatus", controller.onStatus}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(view, nullptr);
        view->setImageNamed("green.png");
        EXPECT_FALSE(control<QLabel>(name).pixmap().isNull());
    }
}

TEST_F(LoadedWindow, SecureFieldsHideWhatIsTypedButAnswerIt) {
    for (const auto& [name, field] : {std::pair{"passWord", controller.passWord},
                                      std::pair{"sharedSecret", controller.sharedSecret}}) {
        SCOPED_TRACE(name);
        auto& edit = control<QLineEdit>(name);
        QTest::keyClicks(&edit, "typed s3cret");
        EXPECT_EQ(field->stringValue(), "typed s3cret");
        EXPECT_FALSE(edit.displayText().contains("s3cret"));

        field->setStringValue("set s3cret");
        EXPECT_EQ(field->stringValue(), "set s3cret");
        EXPECT_FALSE(edit.displayText().contains("s3cret"));
    }
}

TEST(QtSecureTextField, HidesTheTextEvenWhenTheLayoutShowsIt) {
    QLineEdit edit;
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
        QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
        EXPECT_THAT(sent, ElementsAre(SentAction{action, &widget}));
    }
}

TEST_F(LoadedWindow, TheCheckboxActionSeesTheStateTheClickGaveIt) {
    auto& checkBox = control<QCheckBox>("useWABButton");
    QTest::mouseClick(&checkBox, Qt::LeftButton, {}, checkBox.rect().center());
    QTest::mouseClick(&checkBox, Qt::LeftButton, {}, checkBox.rect().center());
    EXPECT_THAT(checkboxStateInAction, ElementsAre(toolkit::NSOnState, toolkit::NSOffState));
}

TEST_F(LoadedWindow, SettingTheCheckboxStateSendsNoAction) {
    controller.useWABButton->setState(toolkit::NSOnState);
    controller.useWABButton->setState(toolkit::NSOffState);
    EXPECT_THAT(sent, IsEmpty());
}

TEST_F(LoadedWindow, TheSwitchActsOnlyOnALeftClickReleasedOverIt) {
    auto& onSwitch = control<QLabel>("onSwitch");
    const QPoint inside = onSwitch.rect().center();
    QTest::mousePress(&onSwitch, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(&onSwitch, Qt::LeftButton, {},
                        onSwitch.rect().bottomRight() + QPoint(8, 8));
    QTest::mouseClick(&onSwitch, Qt::RightButton, {}, inside);
    QTest::mouseRelease(&onSwitch, Qt::LeftButton, {}, inside);  // no press before it
    EXPECT_THAT(sent, IsEmpty());
}

// The layout uses Qt's own widgets only: a Designer plugin would cost memory and launch time (the
// one for QQuickWidget brings in all of Qt Quick).
TEST_F(LoadedWindow, LoadsNoDesignerPlugin) {
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/designer/")) << "a Designer plugin is loaded";
    EXPECT_FALSE(mapped.contains("libQt6Quick")) << "Qt Quick is loaded";
}

TEST_F(LoadedWindow, QuitIsInTheMenuWithControlQ) {
    auto& quit = control<QAction>("quitAction");
    EXPECT_EQ(quit.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(&window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_THAT(sent, ElementsAre(SentAction{"terminate", &quit}));
}

// File ▸ Set Up a Client… stands right above Quit (a separator between them); Window ▸ Server Log;
// each sends its action.
TEST_F(LoadedWindow, TheClientCommandsAreInTheFileAndWindowMenus) {
    auto& setUpClient = control<QAction>("setUpClientAction");
    auto& serverLog = control<QAction>("serverLogAction");
    std::vector<QAction*> fileItems;
    for (QAction* item : control<QMenu>("fileMenu").actions()) {
        if (!item->isSeparator()) fileItems.push_back(item);
    }
    const auto quit =
        std::find(fileItems.begin(), fileItems.end(), &control<QAction>("quitAction"));
    ASSERT_NE(quit, fileItems.begin());
    EXPECT_EQ(*(quit - 1), &setUpClient);
    EXPECT_EQ(setUpClient.text(), "Set Up a Client…");
    EXPECT_THAT(control<QMenu>("windowMenu").actions(), ElementsAre(&serverLog));
    EXPECT_EQ(serverLog.text(), "Server Log");

    setUpClient.trigger();
    serverLog.trigger();

    EXPECT_THAT(sent, ElementsAre(SentAction{"setUpClient", &setUpClient},
                                  SentAction{"showServerLog", &serverLog}));
}

}  // namespace
