// The window as people use it: by keyboard and menu, through a screen reader, with pasted text,
// and how it reads and sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/toolkit/qt/SecondaryText.h"
#include "tests/gui/LoadedWindow.h"

namespace {

using guitest::LoadedWindow;
using guitest::SentAction;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the window with the input a user would give and checks what follows. The fixture shows
// the window and waits until it is active, because focus, Tab and shortcuts depend on that; a
// failed wait ends the test before its body. Keys, accessibility presses and menu items must end
// as entries in `sent`, pastes as the text of a field. The remaining tests read accessible names,
// colours, sizes and window flags, and the one on the colour function alone needs no window.
class ShownWindow : public LoadedWindow {
  protected:
    void SetUp() override {
        LoadedWindow::SetUp();
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
};

// --- keyboard and menus ---------------------------------------------------------------------

TEST_F(ShownWindow, TheSwitchTakesTheFocusByTabAndSpaceOrReturnOnItSendsItsAction) {
    auto& onSwitch = control<QAbstractButton>("onSwitch");
    control<QCheckBox>("useWABButton").setFocus();  // the control before it in the tab chain
    // Four Tabs must lead from the checkbox to the switch, so a control added to or taken from
    // that stretch of the chain changes the count. Each key goes to whatever has the focus at that
    // moment.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &onSwitch) << "the chain goes back to the switch";

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        sent.clear();
        QTest::keyClick(&onSwitch, key);
        // Exactly one entry: Return on the switch must not press Save as well, as it does from a
        // text field.
        EXPECT_THAT(sent, ElementsAre(SentAction{"startupItem", &onSwitch}));
    }
}

TEST_F(ShownWindow, TheSwitchShowsWhenItHasTheFocus) {
    auto& onSwitch = control<QAbstractButton>("onSwitch");
    // Fixes the picture, so that the two grabs differ by the focus alone.
    controller.onSwitch->setImageNamed("offswitch.png");
    control<QLineEdit>("userName").setFocus();
    const QImage unfocused = onSwitch.grab().toImage();
    onSwitch.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(onSwitch.hasFocus());
    EXPECT_NE(onSwitch.grab().toImage(), unfocused) << "no focus ring is drawn";
}

struct WindowCommand {
    const char* item;
    const char* text;
    QKeySequence shortcut;  // empty: none
    const char* action;
};

const WindowCommand kWindowCommands[] = {
    {"startStopAction", "Start/Stop Server", {}, "startupItem"},
    {"saveAction", "Save Settings", QKeySequence(Qt::CTRL | Qt::Key_S), "saveConfig"},
    {"reloadAction", "Reload Settings", QKeySequence(Qt::CTRL | Qt::Key_R), "loadConfig"},
    {"quitAction", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), "terminate"},
};

TEST_F(ShownWindow, EachWindowCommandIsAFileMenuItemThatSendsItsActionAlsoByItsShortcut) {
    const QList<QAction*> fileMenu = control<QMenu>("fileMenu").actions();
    for (const WindowCommand& command : kWindowCommands) {
        SCOPED_TRACE(command.item);
        auto& item = control<QAction>(command.item);
        EXPECT_TRUE(fileMenu.contains(&item));
        // Only the copy returned by text() loses its mnemonic marks; a label such as "&Quit"
        // compares as "Quit".
        EXPECT_EQ(item.text().remove('&'), command.text);
        EXPECT_EQ(item.shortcut(), command.shortcut);

        sent.clear();
        item.trigger();
        EXPECT_THAT(sent, ElementsAre(SentAction{command.action, &item}));
        if (command.shortcut.isEmpty()) continue;
        sent.clear();
        // Sent to the window, not to the item, so the key has to find the item through Qt's
        // shortcut handling; the sender is still the item.
        QTest::keySequence(&window(), command.shortcut);
        EXPECT_THAT(sent, ElementsAre(SentAction{command.action, &item}));
    }
}

// Return saves: it checks and installs what was typed, and starts nothing; starting the server
// is a choice of its own, and a reload would throw away what was typed.
TEST_F(ShownWindow, ReturnInAFieldPressesSave) {
    auto& save = control<QPushButton>("saveButton");
    for (const char* field : {"userName", "passWord", "endAddress", "myComputerIP"}) {
        SCOPED_TRACE(field);
        sent.clear();
        // The expected sender is the Save button, not the field: Return acts as a press of that
        // button.
        QTest::keyClick(&control<QLineEdit>(field), Qt::Key_Return);
        EXPECT_THAT(sent, ElementsAre(SentAction{"saveConfig", &save}));
    }
    // With Save disabled, Return must do nothing rather than fall to another button.
    save.setEnabled(false);
    sent.clear();
    QTest::keyClick(&control<QLineEdit>("userName"), Qt::Key_Return);
    EXPECT_THAT(sent, IsEmpty());
}

// --- screen readers ----------------------------------------------------------------------------

std::string accessibleName(QWidget& widget) {
    // Qt owns the interface, so it is not deleted here. A widget without one gives the same empty
    // string as a widget with no name, and both fail the check for a name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible == nullptr ? "" : accessible->text(QAccessible::Name).toStdString();
}

TEST_F(ShownWindow, EveryControlHasAnAccessibleName) {
    QList<QWidget*> controls;
    for (auto* edit : window().findChildren<QLineEdit*>()) controls << edit;
    for (auto* button : window().findChildren<QAbstractButton*>()) {
        if (button->isVisible()) controls << button;  // not the menu bar's hidden overflow
    }
    controls << &control<QLabel>("onStatus");
    // A floor on the count, so that a search finding few controls or none cannot pass by an almost
    // empty loop.
    ASSERT_GE(controls.size(), 13);
    for (QWidget* widget : controls) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_NE(accessibleName(*widget), "");
    }
    EXPECT_EQ(accessibleName(control<QLineEdit>("primaryDNS")), "Primary:");
}

TEST_F(ShownWindow, TheSwitchAndTheLightSayTheServersState) {
    // The names are expected to follow the picture: only setImageNamed() is called between the
    // checks, so "onswitch.png" alone must turn the switch's name into "VPN server: started".
    const struct {
        bool running;
        const char *switchName, *lightName;
    } states[] = {
        {false, "VPN server: stopped", "Status light: red, stopped"},
        {true, "VPN server: started", "Status light: green, started"},
    };
    auto& onSwitch = control<QAbstractButton>("onSwitch");
    QAccessibleInterface* accessibleSwitch = QAccessible::queryAccessibleInterface(&onSwitch);
    ASSERT_NE(accessibleSwitch, nullptr);
    EXPECT_EQ(accessibleSwitch->role(), QAccessible::Button);
    EXPECT_TRUE(accessibleSwitch->state().focusable);
    ASSERT_NE(accessibleSwitch->actionInterface(), nullptr);
    EXPECT_TRUE(accessibleSwitch->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    for (const auto& state : states) {
        SCOPED_TRACE(state.switchName);
        controller.onSwitch->setImageNamed(state.running ? "onswitch.png" : "offswitch.png");
        controller.onStatus->setImageNamed(state.running ? "green.png" : "red.png");
        EXPECT_EQ(accessibleName(onSwitch), state.switchName);
        EXPECT_EQ(accessibleName(control<QLabel>("onStatus")), state.lightName);
    }

    sent.clear();
    accessibleSwitch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sent.empty(); }));  // the press is animated
    EXPECT_THAT(sent, ElementsAre(SentAction{"startupItem", &onSwitch}));
}

// --- pasted text -----------------------------------------------------------------------------

struct Paste {
    const char* what;
    QString before;
    int selectFrom, selectLength;  // what the paste replaces; a length of 0 is the cursor
    QString pasted;
    QString after;
};

// Two rules give the results: the pasted text ends at its first line break, here \n, \r\n or
// U+2028, and control characters before it are dropped. Pasting "X\nY" at position 1 of "ab"
// inserts "X" and gives "aXb"; "new\nlines" over the first three characters of "old text" gives
// "new text". A paste that begins with a line break inserts nothing. In "\x1bord" the escape takes
// the digits 1b and stops at the o, so "ord" remains as letters.
const Paste kPastes[] = {
    {"an address and a forged line", "", 0, 0, "10.0.0.1\n10.0.0.2 forged", "10.0.0.1"},
    {"a line with its line break", "", 0, 0, "10.0.0.1\r\n", "10.0.0.1"},
    {"into the middle of a text", "ab", 1, 0, "X\nY", "aXb"},
    {"over a selection", "old text", 0, 3, "new\nlines", "new text"},
    {"a control character", "", 0, 0, QString("al") + QChar(0x01) + "ice", "alice"},
    {"a tab and an escape", "", 0, 0, "pass\tw\x1bord", "password"},
    {"a Unicode line separator", "", 0, 0, QString("one") + QChar(0x2028) + "two", "one"},
    {"a line break first", "keep", 4, 0, "\nlost", "keep"},
    {"text without line", "", 0, 0, "ünïcode ok", "ünïcode ok"},
};

TEST_F(ShownWindow, APasteLeavesTheFieldSingleLineAndClean) {
    for (const char* name : {"startAddress", "passWord"}) {
        auto& edit = control<QLineEdit>(name);
        for (const Paste& paste : kPastes) {
            SCOPED_TRACE(std::string(name) + ": " + paste.what);
            // setText() resets the cursor and the selection, so it has to come first.
            edit.setText(paste.before);
            edit.setSelection(paste.selectFrom, paste.selectLength);
            // With nothing selected the paste goes in at the cursor: 1 for "ab", and 4, the end,
            // for "keep".
            if (paste.selectLength == 0) edit.setCursorPosition(paste.selectFrom);
            edit.setFocus();
            QApplication::clipboard()->setText(paste.pasted);
            // Uses the platform's paste shortcut, so the text takes the path of a real paste;
            // setText() would go round it.
            QTest::keySequence(&edit, QKeySequence::Paste);
            EXPECT_EQ(edit.text(), paste.after);
        }
    }
}

TEST_F(ShownWindow, TextSetWithALineBreakKeepsItsFirstLine) {
    controller.myComputerIP->setStringValue("10.0.0.1\nIN A 6.6.6.6");
    EXPECT_EQ(controller.myComputerIP->stringValue(), "10.0.0.1");
    // What follows the cut is typed on as usual.
    QTest::keyClicks(&control<QLineEdit>("myComputerIP"), "0");
    // The typed 0 lands right behind the last 1, so the cursor stood at the end of the cut text.
    EXPECT_EQ(controller.myComputerIP->stringValue(), "10.0.0.10");
}

// --- how it reads and sizes --------------------------------------------------------------------

TEST_F(ShownWindow, HintAndVersionAreReadableYetPalerThanTheForm) {
    const QColor background = window().palette().color(QPalette::Window);
    const QColor formText = control<QLabel>("userNameLabel").palette().color(QPalette::WindowText);
    controller.versionText->setStringValue("1.2");
    for (const char* name : {"switchHint", "versionCaption", "versionText"}) {
        SCOPED_TRACE(name);
        auto& label = control<QLabel>(name);
        EXPECT_TRUE(label.isEnabled());
        // foregroundRole() is the role the label draws its text in, so the colour is the right one
        // even where a label uses a role of its own.
        const QColor text = label.palette().color(QPalette::Active, label.foregroundRole());
        EXPECT_GE(toolkit::contrastRatio(text, background), 4.5);
        EXPECT_LT(toolkit::contrastRatio(text, background),
                  toolkit::contrastRatio(formText, background));
    }
}

TEST(SecondaryTextColor, IsPaleButReadableOnLightAndDarkBackgrounds) {
    const struct {
        QColor text, background;
    } palettes[] = {
        {Qt::black, QColor("#efefef")},
        {Qt::white, QColor("#2a2a2a")},
        {QColor("#404040"), QColor("#c0c0c0")},  // already near the limit: left nearly as it is
    };
    for (const auto& [text, background] : palettes) {
        SCOPED_TRACE(text.name().toStdString() + " on " + background.name().toStdString());
        const QColor faded = toolkit::secondaryTextColor(text, background);
        EXPECT_GE(toolkit::contrastRatio(faded, background), 4.5);
        // Equal contrast is allowed, unlike in the window: text already close to 4.5 has little or
        // no room to fade.
        EXPECT_LE(toolkit::contrastRatio(faded, background),
                  toolkit::contrastRatio(text, background));
    }
    // Fixed points of the ratio itself: black on white gives the WCAG maximum, (1 + 0.05) / (0 +
    // 0.05) = 21, and #777777 on white gives 4.48, just under the 4.5 asked for above.
    EXPECT_NEAR(toolkit::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(toolkit::contrastRatio(QColor("#777777"), Qt::white), 4.48, 0.01);
}

// The offscreen platform maximises any window, whatever its hints: what a window manager goes by
// is checked here, the result under one was looked at on Xvfb.
TEST_F(ShownWindow, TheWindowHasTheFixedSizeOfItsFormAndNoMaximiseButton) {
    // Equal minimum and maximum sizes leave the window nothing to resize to.
    EXPECT_EQ(window().minimumSize(), window().size());
    EXPECT_EQ(window().maximumSize(), window().size());
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

}  // namespace
