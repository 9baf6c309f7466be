// Alert panels as message boxes: which buttons they show, what each answer returns, and whose
// window they belong to; and the browser, or the address shown when there is none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/toolkit/headless/HeadlessDesktop.h"
#include "app/toolkit/qt/QtAlertPanel.h"
#include "app/toolkit/qt/QtWorkspace.h"
#include "tests/gui/QtTestEnvironment.h"
#include "tests/support/ScopedEnvironmentVariable.h"

namespace {

using ::testing::ElementsAreArray;

struct SeenAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::WindowFlags flags;
    QPoint centre;
    bool hasIcon = false;
    bool selectable = false;
};

// Runs an alert and, once its box is on screen, notes what it shows and lets `answer` press.
int runAlert(const std::optional<std::string>& defaultButton,
             const std::optional<std::string>& alternateButton,
             const std::optional<std::string>& otherButton,
             const std::function<void(QMessageBox&)>& answer, SeenAlert& seen,
             const std::string& title = "Title", const std::string& message = "Message") {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        poll.stop();
        seen.title = QTextDocumentFragment::fromHtml(box->text()).toPlainText().toStdString();
        seen.message =
            QTextDocumentFragment::fromHtml(box->informativeText()).toPlainText().toStdString();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons.push_back(button->text().toStdString());
        }
        std::sort(seen.buttons.begin(), seen.buttons.end());
        seen.owner = box->parentWidget();
        seen.modality = box->windowModality();
        seen.flags = box->windowFlags();
        seen.centre = box->frameGeometry().center();
        seen.hasIcon = !box->iconPixmap().isNull();
        seen.selectable = box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
        answer(*box);
        // An answer that does not close the box fails the test instead of hanging it.
        QTimer::singleShot(2000, box, [box] {
            ADD_FAILURE() << "the alert is still open after its answer";
            box->done(0);
        });
    });
    poll.start(5);
    return toolkit::QtAlertPanel().runAlertPanel(title, message, defaultButton, alternateButton,
                                                 otherButton);
}

std::function<void(QMessageBox&)> press(const std::string& title) {
    return [title](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text().toStdString() == title) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
        box.done(0);
    };
}

std::function<void(QMessageBox&)> pressKey(Qt::Key key) {
    return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

struct AlertCase {
    const char* what;
    std::optional<std::string> defaultButton, alternateButton, otherButton;
    std::function<void(QMessageBox&)> answer;
    std::vector<std::string> expectedButtons;  // sorted
    int expectedAnswer;
};

TEST(QtAlertPanel, ShowsThePresentButtonsAndAnswersAsTheMacDoes) {
    const AlertCase cases[] = {
        {"default",
         "Donate",
         "Let me try it 1st",
         "Already Donated",
         press("Donate"),
         {"Already Donated", "Donate", "Let me try it 1st"},
         toolkit::NSAlertDefaultReturn},
        {"alternate",
         "Donate",
         "Let me try it 1st",
         "Already Donated",
         press("Let me try it 1st"),
         {"Already Donated", "Donate", "Let me try it 1st"},
         toolkit::NSAlertAlternateReturn},
        {"other",
         "Donate",
         "Let me try it 1st",
         "Already Donated",
         press("Already Donated"),
         {"Already Donated", "Donate", "Let me try it 1st"},
         toolkit::NSAlertOtherReturn},
        {"Return presses the default",
         "Donate",
         "Later",
         "Done",
         pressKey(Qt::Key_Return),
         {"Donate", "Done", "Later"},
         toolkit::NSAlertDefaultReturn},
        {"Escape presses the alternate",
         "Donate",
         "Later",
         "Done",
         pressKey(Qt::Key_Escape),
         {"Donate", "Done", "Later"},
         toolkit::NSAlertAlternateReturn},
        {"one button",
         "Ok",
         std::nullopt,
         std::nullopt,
         press("Ok"),
         {"Ok"},
         toolkit::NSAlertDefaultReturn},
        {"Escape on one button",
         "Ok",
         std::nullopt,
         std::nullopt,
         pressKey(Qt::Key_Escape),
         {"Ok"},
         toolkit::NSAlertDefaultReturn},
        {"no alternate",
         "Yes",
         std::nullopt,
         "Other",
         press("Other"),
         {"Other", "Yes"},
         toolkit::NSAlertOtherReturn},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.what);
        SeenAlert seen;
        const int answer =
            runAlert(c.defaultButton, c.alternateButton, c.otherButton, c.answer, seen);
        EXPECT_THAT(seen.buttons, ElementsAreArray(c.expectedButtons));
        EXPECT_EQ(answer, c.expectedAnswer);
    }
}

TEST(QtAlertPanel, ShowsTitleAndMessageAsPlainText) {
    SeenAlert seen;
    runAlert("Ok", std::nullopt, std::nullopt, press("Ok"), seen, "<b>ERROR</b> & more",
             "Could not stop process.\n<i>really</i>");
    EXPECT_EQ(seen.title, "<b>ERROR</b> & more");
    EXPECT_THAT(seen.message, ::testing::HasSubstr("<i>really</i>"));
    EXPECT_THAT(seen.message, ::testing::StartsWith("Could not stop process."));
}

TEST(QtAlertPanel, IsModalToTheShownWindowCentredOnItWithTheIconAndNoWindowButtons) {
    QMainWindow window;
    window.setGeometry(120, 90, 640, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPixmap iconPicture(32, 32);
    iconPicture.fill(Qt::blue);
    const QIcon previousIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(iconPicture));

    SeenAlert seen;
    runAlert("Ok", std::nullopt, std::nullopt, press("Ok"), seen);
    QApplication::setWindowIcon(previousIcon);

    EXPECT_EQ(seen.owner, &window);
    EXPECT_EQ(seen.modality, Qt::WindowModal);
    EXPECT_LE((seen.centre - window.frameGeometry().center()).manhattanLength(), 4);
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_TRUE(seen.selectable);
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST(QtAlertPanel, BeforeAnyWindowShowsItBelongsToNone) {
    SeenAlert seen;
    runAlert("Ok", std::nullopt, std::nullopt, press("Ok"), seen);
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

TEST(QtWorkspace, RefusesAnAddressThatIsNoURL) {
    toolkit::HeadlessAlertPanel alerts;
    EXPECT_FALSE(toolkit::QtWorkspace(alerts).openURL("http://exa mple.com/ bad"));
    EXPECT_FALSE(toolkit::QtWorkspace(alerts).openURL(""));
}

// With no browser to be found, the address is shown where it can be copied.
TEST(QtWorkspace, WithoutABrowserShowsTheAddressInAnAlert) {
    const QTemporaryDir emptyFolder;
    const testsupport::ScopedEnvironmentVariable path("PATH", emptyFolder.path().toStdString());
    const testsupport::ScopedEnvironmentVariable browser("BROWSER", std::nullopt);
    const testsupport::ScopedEnvironmentVariable defaultBrowser("DEFAULT_BROWSER", std::nullopt);
    toolkit::HeadlessAlertPanel alerts;
    const std::string page = "http://www.vpnquillon.com/contact/donate/";

    EXPECT_FALSE(toolkit::QtWorkspace(alerts).openURL(page));

    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, "No web browser found");
    EXPECT_THAT(alerts.shown().front().message, ::testing::HasSubstr("\n" + page + "\n"));
    EXPECT_EQ(alerts.shown().front().defaultButton, "OK");
}

}  // namespace
