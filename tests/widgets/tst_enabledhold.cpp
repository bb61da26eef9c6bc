// Buttons held off by a running command look disabled and come back as the program left them.
#include "widgets/EnabledHold.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vantrel;

class TestEnabledHold : public QObject {
    Q_OBJECT
private slots:
    void heldWidgetsLookDisabledAndComeBackAsSetMeanwhile()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* on = new QPushButton(QStringLiteral("on"));
        auto* off = new QPushButton(QStringLiteral("off"));
        auto* enabledMeanwhile = new QPushButton(QStringLiteral("enabled meanwhile"));
        auto* disabledMeanwhile = new QPushButton(QStringLiteral("disabled meanwhile"));
        auto* free = new QPushButton(QStringLiteral("not held"));
        for (QPushButton* button : {on, off, enabledMeanwhile, disabledMeanwhile, free})
            layout->addWidget(button);
        // The held buttons differ in how they start and in what happens during the hold:
        // enabledMeanwhile starts disabled, disabledMeanwhile starts enabled, and the other two
        // are left alone.
        off->setEnabled(false);
        enabledMeanwhile->setEnabled(false);
        window.show();
        // hasFocus() needs an active window on the screen, so the test waits before it sets the
        // focus.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        on->setFocus();
        QVERIFY(on->hasFocus());
        {
            // The hold lasts to the end of this block, so the checks after it see what its
            // destructor gave back.
            const EnabledHold hold{on, off, enabledMeanwhile, disabledMeanwhile};
            for (QPushButton* button : {on, off, enabledMeanwhile, disabledMeanwhile})
                QVERIFY(!button->isEnabled());
            QVERIFY(free->isEnabled());
            // A setEnabled() during the hold must not show at once, but it decides the state the
            // button has afterwards.
            enabledMeanwhile->setEnabled(true);
            disabledMeanwhile->setEnabled(false);
            QVERIFY(!enabledMeanwhile->isEnabled()); // still held
            QVERIFY(!disabledMeanwhile->isEnabled());
            // A click on a held button does nothing.
            QSignalSpy clicks(on, &QPushButton::clicked);
            QTest::mouseClick(on, Qt::LeftButton);
            QCOMPARE(clicks.count(), 0);
        }
        QVERIFY(on->isEnabled());
        QVERIFY(!off->isEnabled());
        QVERIFY(enabledMeanwhile->isEnabled());
        QVERIFY(!disabledMeanwhile->isEnabled());
        // Qt moves the focus off a widget that gets disabled and does not return it on enabling,
        // so the hold has to.
        QVERIFY(on->hasFocus());
    }
};

QTEST_MAIN(TestEnabledHold)
#include "tst_enabledhold.moc"
