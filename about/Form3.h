#pragma once

#include "about/ClickableLabel.h"
#include "platform/Clock.h"
#include "widgets/UrlOpener.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringView>

namespace vantrel {

// The About box "О программе": the program's name and version, what it is for, the notice line
// with the years and the publisher, and two links (the product page on Label4, the publisher's
// page on the logo Picture1). Make a new one for each opening and show it modally over the main
// window: the notice line reads the clock when the box is made. Esc, Enter (Command1 holds the
// focus and is the default button), Command1 and the close box all close it. A link click hands
// the address to openUrl and leaves the box open whatever the opener answers.
class Form3 : public QDialog {
    Q_OBJECT

public:
    // programIcon is shown at its own size (the main window's 128 × 128 icon); clock gives the
    // moment of opening; openUrl opens a web address in the user's browser.
    Form3(QWidget* parent, const QPixmap& programIcon, Clock clock, UrlOpener openUrl);

    QLabel* const Image1;
    QLabel* const Label1;
    ClickableLabel* const Label4;
    QLabel* const Label2;
    QLabel* const Label10;
    ClickableLabel* const Picture1;
    QPushButton* const Command1;

private:
    void openAddress(const QString& address) const;

    UrlOpener m_openUrl;
};

// "© 2016-2016 Vantrel Software": the year of now on both sides of the hyphen, then the publisher.
QString NoticeLine(const QDateTime& now, QStringView publisherName);

// What a link label shows of an address: without its scheme and "://", and without one trailing
// "/" ("https://vantrel.example.org/" shows "vantrel.example.org").
QString AddressCaption(QStringView address);

} // namespace vantrel
