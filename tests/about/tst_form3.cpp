/*
 * Drives the about box as a user would and checks what it shows, opens and closes on. Each box
 * comes from MakeBox, which hands it a picture, a clock and an address opener, so the year shown
 * is set by the test and clicks are recorded or ignored instead of starting a browser. A test
 * keeps its clock script or recorder in a shared pointer that the box's callback also holds, and
 * reads it after acting on the box. Mouse tests first wait until the window is exposed, and tests
 * of keys and focus wait until it is active.
 */
#include "about/AboutSettings.h"
#include "about/ClickableLabel.h"
#include "about/Form3.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

using namespace vantrel;

namespace {

// No time zone is given, so Qt takes the moment as local time, and the years expected below are
// local years.
QDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A clock that gives the listed moments one after another and counts how often it was read.
struct ScriptedClock {
    // Must hold at least one moment before the clock is read, because the clock takes size() - 1
    // as its last index.
    std::vector<QDateTime> moments;
    // Goes on counting after the list has run out, so a test can also see readings it did not
    // expect.
    std::size_t reads = 0;
};

Clock ClockOf(const std::shared_ptr<ScriptedClock>& script)
{
    // The lambda holds its own share of the script, so the script lives as long as the clock, and
    // the test sees the same counter.
    return [script] {
        // The last moment repeats once the list is used up: with two moments, readings 0, 1, 2 and
        // 3 take indexes 0, 1, 1 and 1.
        const std::size_t at = std::min(script->reads, script->moments.size() - 1);
        ++script->reads;
        return script->moments[at];
    };
}

Clock FixedClock(const QDateTime& moment)
{
    // Captured by value, since the argument may be a temporary that is gone when the clock is
    // read.
    return [moment] { return moment; };
}

// Records every address handed to it and answers as told.
struct RecordingOpener {
    // Kept in the order of the calls with repeats, so opening the same page twice gives two
    // entries.
    QList<QUrl> opened;
    // Returned by the opener; false plays a system that could not open the page.
    bool answer = true;
};

UrlOpener OpenerOf(const std::shared_ptr<RecordingOpener>& recorder)
{
    return [recorder](const QUrl& url) {
        // Recorded before answering, so an attempt that is told it failed still appears in the
        // list.
        recorder->opened.append(url);
        return recorder->answer;
    };
}

// A function rather than a constant, because a QPixmap may only be made once the application
// object exists. The plain square has a known size, against which the shown picture is compared.
QPixmap ProgramIcon()
{
    QPixmap icon(128, 128);
    icon.fill(Qt::darkGreen);
    return icon;
}

// By default the opener reports success and does nothing, so a test that does not care about links
// needs no recorder. The default moment is in the middle of a year, away from the change of year.
std::unique_ptr<Form3> MakeBox(
    QWidget* parent = nullptr, Clock clock = FixedClock(At(2016, 6, 15, 12, 0, 0)),
    UrlOpener opener = [](const QUrl&) { return true; })
{
    return std::make_unique<Form3>(parent, ProgramIcon(), std::move(clock), std::move(opener));
}

// Builds the expected line by hand instead of through NoticeLine, so that function is checked
// against something independent. The year stands twice: "2016" gives the sign, "2016-2016" and the
// publisher's name.
QString Notice(const QString& year)
{
    return QStringLiteral("\u00A9 ") + year + u'-' + year + u' ' + AboutSettings::PublisherName();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once for each row.
class TestForm3 : public QObject {
    Q_OBJECT

private slots:
    void buildSettingsReachTheProgram();
    void addressCaption_data();
    void addressCaption();
    void showsWhatTheBuildSays();
    void everyTextAndPictureIsShownWhole();
    void linksLookLikeLinks();
    void isAFixedDialogCentredOverItsParent();
    void noticeLineShowsTheYearOfOpening_data();
    void noticeLineShowsTheYearOfOpening();
    void reopeningAfterNewYearShowsTheNewYear();
    void linkClickHandsTheConfiguredAddressAndStaysOpen_data();
    void linkClickHandsTheConfiguredAddressAndStaysOpen();
    void releaseOutsideTheLinkOpensNothing();
    void closesOnKeys_data();
    void closesOnKeys();
    void closesOnCommand1();
    void focusStartsOnCommand1AndOnlyThePictureTakesItToo();
    void keyboardOpensTheFocusedLogo();
};

void TestForm3::buildSettingsReachTheProgram()
{
    // The expected values are byte strings read as UTF-8, so letters outside ASCII compare
    // correctly.
    QCOMPARE(AboutSettings::ProductWebPage(), QString::fromUtf8(EXPECTED_VANTREL_PRODUCT_WEB_PAGE));
    QCOMPARE(AboutSettings::PublisherWebPage(),
             QString::fromUtf8(EXPECTED_VANTREL_PUBLISHER_WEB_PAGE));
    QCOMPARE(AboutSettings::PublisherName(), QString::fromUtf8(EXPECTED_VANTREL_PUBLISHER_NAME));
    QCOMPARE(AboutSettings::ProgramTitle(),
             QStringLiteral("Vantrel ") + QString::fromUtf8(EXPECTED_VANTREL_VERSION));
    for (const QString& address :
         {AboutSettings::ProductWebPage(), AboutSettings::PublisherWebPage()}) {
        // Strict mode refuses a malformed address instead of repairing it. Validity alone is not
        // enough: "example.org" without a scheme parses as a valid relative path with no host,
        // which the other two conditions reject.
        const QUrl url(address, QUrl::StrictMode);
        QVERIFY2(url.isValid() && !url.isRelative() && !url.host().isEmpty(), qPrintable(address));
    }
}

void TestForm3::addressCaption_data()
{
    // The column names and types must match the QFETCH lines of the test that reads them.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("caption");
    QTest::newRow("site root") << "https://vantrel.example.org/"
                               << "vantrel.example.org";
    QTest::newRow("no trailing slash") << "https://vantrel.example.org"
                                       << "vantrel.example.org";
    // Only the scheme and the final slash go; the slash between "tools" and "vantrel" stays.
    QTest::newRow("path keeps inner slashes") << "https://example.org/tools/vantrel/"
                                              << "example.org/tools/vantrel";
    QTest::newRow("plain http") << "http://example.org/"
                                << "example.org";
    QTest::newRow("query stays") << "https://example.org/?p=1"
                                 << "example.org/?p=1";
}

void TestForm3::addressCaption()
{
    QFETCH(QString, address);
    QFETCH(QString, caption);
    QCOMPARE(AddressCaption(address), caption);
}

void TestForm3::showsWhatTheBuildSays()
{
    const auto box = MakeBox();
    // The window is found by its title, as the end-to-end tests find it.
    QCOMPARE(box->windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(box->Label1->text(), AboutSettings::ProgramTitle());
    // The product's page as the build set it, without its scheme.
    QCOMPARE(box->Label4->text(), AddressCaption(AboutSettings::ProductWebPage()));
    // The comparison above uses AddressCaption for its expected value, so this checks separately
    // that no scheme is left.
    QVERIFY(!box->Label4->text().contains(u"://"));
    QVERIFY(box->Label10->text().contains(QStringLiteral("(*.set)")));
    QVERIFY(!box->Command1->text().isEmpty());

    // The controls are found by their names as well.
    for (const char* name :
         {"Image1", "Label1", "Label4", "Label2", "Label10", "Picture1", "Command1"})
        QVERIFY2(box->findChild<QWidget*>(QString::fromLatin1(name)), name);
}

void TestForm3::everyTextAndPictureIsShownWhole()
{
    const auto box = MakeBox();
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    // Direct children only, because geometry() is given in the parent's coordinates and can be
    // compared with the box's rectangle only for them.
    for (QWidget* control : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QString name = control->objectName();
        QVERIFY2(control->isVisible(), qPrintable(name));
        QVERIFY2(box->rect().contains(control->geometry()), qPrintable(name));
    }
    // Each text in its control, none cut off: a longer address widens the link, and the purpose
    // sentence keeps its last words (a larger face would push them out of the box's label).
    for (QLabel* label :
         {box->Label1, static_cast<QLabel*>(box->Label4), box->Label2, box->Label10}) {
        const QRect room = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        // Wrapped text is measured by the height it needs at the label's width; a single line by
        // its advance width and the height of the font.
        if (label->wordWrap()) {
            QVERIFY2(label->heightForWidth(room.width()) <= room.height(),
                     qPrintable(label->objectName()));
        } else {
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= room.width() &&
                         metrics.height() <= room.height(),
                     qPrintable(label->objectName()));
        }
    }
    // Strictly less, so the caption does not fill the button from edge to edge.
    QVERIFY(box->Command1->fontMetrics().horizontalAdvance(box->Command1->text()) <
            box->Command1->width());

    // The pictures at their own size, not stretched to their controls, and the logo as its file
    // holds it.
    QCOMPARE(box->Image1->pixmap().size(), ProgramIcon().size());
    // With scaled contents the pixmap would still report its own size while being drawn stretched,
    // so the size check alone would not notice.
    QVERIFY(!box->Image1->hasScaledContents());
    const QImage logo(QStringLiteral(":/about/publisher_logo.png"));
    // A picture that failed to load has an empty size, which would make the checks below
    // meaningless.
    QVERIFY(!logo.isNull());
    QCOMPARE(box->Picture1->pixmap().size(), logo.size());
    QVERIFY(QRect(QPoint(), box->Picture1->size()).contains(QRect(QPoint(), logo.size())));
    QVERIFY(!box->Picture1->hasScaledContents());
    // Both sides are brought to one format first, since QImage compares the format as well as the
    // pixels.
    QCOMPARE(box->Picture1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             logo.convertToFormat(QImage::Format_RGB32));
}

void TestForm3::linksLookLikeLinks()
{
    const auto box = MakeBox();
    // The title stands out; the address is underlined in another colour than the texts.
    QVERIFY(box->Label1->font().bold());
    QVERIFY(!box->Label10->font().bold());
    QVERIFY(box->Label4->font().underline());
    QVERIFY(box->Label4->palette().color(QPalette::WindowText) !=
            box->Label10->palette().color(QPalette::WindowText));
    QCOMPARE(box->Label4->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(box->Picture1->cursor().shape(), Qt::PointingHandCursor);
    // The box is as white as the logo's own background, so the logo shows no edge.
    const QImage logo(QStringLiteral(":/about/publisher_logo.png"));
    // The logo's top left pixel stands for its background.
    QCOMPARE(box->palette().color(QPalette::Window), logo.pixelColor(0, 0));
    QVERIFY(box->autoFillBackground());
}

void TestForm3::isAFixedDialogCentredOverItsParent()
{
    QWidget mainWindow;
    // Inside the headless screen, so that keeping the box on screen does not move it.
    mainWindow.setGeometry(50, 40, 600, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    // Declared after the parent, so the box is destroyed first and detaches itself. In the other
    // order the parent would delete its child, and the unique_ptr would then delete it again.
    const auto box = MakeBox(&mainWindow);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    QVERIFY(box->isModal());
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    QCOMPARE(box->minimumSize(), QSize(433, 195));
    QCOMPARE(box->maximumSize(), QSize(433, 195));
    const Qt::WindowFlags flags = box->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // Where the window system reports no frames, Qt allows for a guessed title bar (up to 10 by
    // 40 pixels); a box left where it was made would be hundreds of pixels off.
    const QPoint offset = box->frameGeometry().center() - mainWindow.frameGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 10 && qAbs(offset.y()) <= 41,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
}

void TestForm3::noticeLineShowsTheYearOfOpening_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("year");
    QTest::newRow("2016") << At(2016, 3, 1, 9, 30, 0) << "2016";
    // This row and the next sit on the edges of a year. A year taken from UTC would be wrong in
    // the first one east of Greenwich and in the second one west of it.
    QTest::newRow("first second of a year") << At(2017, 1, 1, 0, 0, 0) << "2017";
    QTest::newRow("last second of a year") << At(2031, 12, 31, 23, 59, 59) << "2031";
}

void TestForm3::noticeLineShowsTheYearOfOpening()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, year);
    const auto box = MakeBox(nullptr, FixedClock(now));
    QCOMPARE(box->Label2->text(), Notice(year));
    // The same line is checked without a window, so a failure here points to the text and not to
    // the box.
    QCOMPARE(NoticeLine(now, AboutSettings::PublisherName()), Notice(year));
}

void TestForm3::reopeningAfterNewYearShowsTheNewYear()
{
    const auto script = std::make_shared<ScriptedClock>();
    // Two seconds apart across the change of year: the first box takes index 0, the second index
    // 1.
    script->moments = {At(2016, 12, 31, 23, 59, 59), At(2017, 1, 1, 0, 0, 1)};

    auto first = MakeBox(nullptr, ClockOf(script));
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first.get()));
    QCOMPARE(first->Label2->text(), Notice(QStringLiteral("2016")));
    first->reject();
    QVERIFY(!first->isVisible());
    // Rejecting only hides the dialog; this destroys it, so the second opening is a new box.
    first.reset();

    const auto second = MakeBox(nullptr, ClockOf(script));
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second.get()));
    QCOMPARE(second->Label2->text(), Notice(QStringLiteral("2017")));
    // The braces give a std::size_t, because QCOMPARE wants both sides of one type.
    QCOMPARE(script->reads, std::size_t{2}); // one reading per opening
}

void TestForm3::linkClickHandsTheConfiguredAddressAndStaysOpen_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openerSucceeds");
    const QString product = AboutSettings::ProductWebPage();
    const QString publisher = AboutSettings::PublisherWebPage();
    // Each link runs with both answers of the opener, since a failed opening must leave the box as
    // a successful one does.
    QTest::newRow("Label4, browser opens") << "Label4" << product << true;
    QTest::newRow("Label4, no browser") << "Label4" << product << false;
    QTest::newRow("Picture1, browser opens") << "Picture1" << publisher << true;
    QTest::newRow("Picture1, no browser") << "Picture1" << publisher << false;
}

void TestForm3::linkClickHandsTheConfiguredAddressAndStaysOpen()
{
    QFETCH(QString, link);
    QFETCH(QString, address);
    QFETCH(bool, openerSucceeds);

    const auto recorder = std::make_shared<RecordingOpener>();
    recorder->answer = openerSucceeds;
    const auto box = MakeBox(nullptr, FixedClock(At(2016, 6, 15, 12, 0, 0)), OpenerOf(recorder));
    // Attached before the box is shown, so a close at any point of the test is counted.
    QSignalSpy finished(box.get(), &QDialog::finished);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    auto* target = box->findChild<ClickableLabel*>(link);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));

    QCOMPARE(recorder->opened, QList<QUrl>{QUrl(address)});
    // The list above compares two QUrls parsed alike, which would be equal even if parsing had
    // altered the address; this compares the text itself.
    QCOMPARE(recorder->opened.first().toString(), address);
    QVERIFY(box->isVisible());
    QCOMPARE(finished.count(), 0);

    // A second click opens the page again.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(recorder->opened.size(), 2);
    QVERIFY(box->isVisible());
}

void TestForm3::releaseOutsideTheLinkOpensNothing()
{
    const auto recorder = std::make_shared<RecordingOpener>();
    const auto box = MakeBox(nullptr, FixedClock(At(2016, 6, 15, 12, 0, 0)), OpenerOf(recorder));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    QTest::mousePress(box->Label4, Qt::LeftButton, {}, QPoint(5, 5));
    // The point counts from the label's own top, and the whole box is 195 pixels high, so 200 lies
    // below the label wherever it stands. The release still goes to the label, as Qt sends it to
    // the widget that took the press.
    QTest::mouseRelease(box->Label4, Qt::LeftButton, {}, QPoint(5, 200));
    // A press and release inside the link, but with the right button, which must not open the page
    // either.
    QTest::mouseClick(box->Label4, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(recorder->opened.isEmpty());
}

void TestForm3::closesOnKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // Qt reports the keypad's key as Key_Enter with the keypad modifier, unlike Key_Return of the
    // main block, so it needs its own row.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestForm3::closesOnKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    const auto recorder = std::make_shared<RecordingOpener>();
    const auto box = MakeBox(nullptr, FixedClock(At(2016, 6, 15, 12, 0, 0)), OpenerOf(recorder));
    QSignalSpy finished(box.get(), &QDialog::finished);
    box->show();
    // Exposed would not be enough here: focusWidget() gives null until one of the application's
    // windows is active.
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    // The key goes where the keyboard would send it: the widget with the focus.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key(key), modifiers);

    QVERIFY(!box->isVisible());
    QCOMPARE(finished.count(), 1);
    // Enter ends with the same result as Esc, so a caller cannot tell the closing keys apart.
    QCOMPARE(box->result(), int(QDialog::Rejected));
    QVERIFY(recorder->opened.isEmpty());
}

void TestForm3::closesOnCommand1()
{
    const auto box = MakeBox();
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // Without a position the click lands in the middle of the button.
    QTest::mouseClick(box->Command1, Qt::LeftButton);
    QVERIFY(!box->isVisible());
}

void TestForm3::focusStartsOnCommand1AndOnlyThePictureTakesItToo()
{
    const auto box = MakeBox();
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    QCOMPARE(QApplication::focusWidget(), box->Command1);
    QVERIFY(box->Command1->isDefault());
    // Two Tabs come back to the start, which shows that the button and the logo are the only
    // stops. With two stops, going backwards from the button also reaches the logo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box->Picture1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box->Command1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), box->Picture1);

    // The casts give the list one element type, as the controls are of different classes.
    for (QWidget* other : {static_cast<QWidget*>(box->Image1), static_cast<QWidget*>(box->Label1),
                           static_cast<QWidget*>(box->Label4), static_cast<QWidget*>(box->Label2),
                           static_cast<QWidget*>(box->Label10)})
        QCOMPARE(other->focusPolicy(), Qt::NoFocus);
}

void TestForm3::keyboardOpensTheFocusedLogo()
{
    const auto recorder = std::make_shared<RecordingOpener>();
    const auto box = MakeBox(nullptr, FixedClock(At(2016, 6, 15, 12, 0, 0)), OpenerOf(recorder));
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    box->Picture1->setFocus();
    QTest::keyClick(box->Picture1, Qt::Key_Space);
    // Return opens the page here because the logo has the focus; with the focus on the button, as
    // at opening, it closes the box.
    QTest::keyClick(box->Picture1, Qt::Key_Return);
    const QUrl publisher(AboutSettings::PublisherWebPage());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces. One entry is expected for each of the two keys.
    QCOMPARE(recorder->opened, (QList<QUrl>{publisher, publisher}));
    QVERIFY(box->isVisible());

    // The logo must let Esc through to the dialog, so the box can be closed without moving the
    // focus first.
    QTest::keyClick(box->Picture1, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code for the class, which is needed here because the class is declared in a source
// file.
QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
