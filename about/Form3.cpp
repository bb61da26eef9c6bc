#include "about/Form3.h"

#include "widgets/Fonts.h"

#include "about/AboutSettings.h"
#include "about/ClickableLabel.h"
#include "platform/Conversions.h"
#include "platform/Twips.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QUrl>

#include <algorithm>
#include <utility>

// The logo is compiled into this static library; without this call the linker would drop it.
static void InitAboutResources()
{
    Q_INIT_RESOURCE(about);
}

namespace vantrel {

namespace {

// The box is laid out in twips.
constexpr QSize ClientSize{TwipsToPixels(6495), TwipsToPixels(2925)};

const QColor PureBlue{0, 0, 255};

QFont BoxFont()
{
    return SansSerifFont(8.25);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

ClickableLabel* MakeLink(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* link = new ClickableLabel(parent);
    link->setObjectName(name);
    link->setGeometry(geometry);
    link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return link;
}

} // namespace

QString NoticeLine(const QDateTime& now, QStringView publisherName)
{
    const QString year = PatternText(now, u"yyyy");
    QString line = QStringLiteral("\u00A9 ");
    line += year;
    line += u'-';
    line += year;
    line += u' ';
    line += publisherName;
    return line;
}

QString AddressCaption(QStringView address)
{
    const qsizetype schemeEnd = address.indexOf(u"://");
    if (schemeEnd >= 0)
        address = address.sliced(schemeEnd + 3);
    if (address.endsWith(u'/'))
        address.chop(1);
    return address.toString();
}

Form3::Form3(QWidget* parent, const QPixmap& programIcon, Clock clock, UrlOpener openUrl)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Image1(MakeLabel(this, QStringLiteral("Image1"), TwipsRect(120, 270, 1920, 1920))),
      Label1(MakeLabel(this, QStringLiteral("Label1"), TwipsRect(2280, 270, 3255, 255))),
      Label4(MakeLink(this, QStringLiteral("Label4"), TwipsRect(2280, 510, 1335, 255))),
      Label2(MakeLabel(this, QStringLiteral("Label2"), TwipsRect(2280, 750, 3375, 375))),
      Label10(MakeLabel(this, QStringLiteral("Label10"), TwipsRect(2280, 1110, 3945, 855))),
      Picture1(MakeLink(this, QStringLiteral("Picture1"), TwipsRect(5130, 270, 1125, 645))),
      Command1(new QPushButton(this)), m_openUrl(std::move(openUrl))
{
    InitAboutResources();

    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);
    setFixedSize(ClientSize);
    setSizeGripEnabled(false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The box was laid out for an 8.25-point sans serif face: the purpose sentence fills its four
    // lines at that size and would lose its last words at the desktop's usual 9 or 10 points.
    setFont(BoxFont());

    Image1->setPixmap(programIcon);
    Image1->setScaledContents(false);

    QFont bold = BoxFont();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setText(AboutSettings::ProgramTitle());

    QFont underlined = BoxFont();
    underlined.setUnderline(true);
    Label4->setFont(underlined);
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, PureBlue);
    Label4->setPalette(blue);
    Label4->setText(AddressCaption(AboutSettings::ProductWebPage()));
    // The address is a build setting: a longer one widens the link rather than being cut off.
    const int captionWidth = QFontMetrics(underlined).horizontalAdvance(Label4->text()) + 1;
    Label4->resize(std::max(Label4->width(), captionWidth), Label4->height());

    Label2->setWordWrap(true);
    Label2->setText(NoticeLine(clock(), AboutSettings::PublisherName()));

    Label10->setWordWrap(true);
    Label10->setText(QStringLiteral(
        "Программа предназначена для анализа результатов оптимизации, а также экспорта "
        "настроек в готовый (*.set) файл, для последующей загрузки в советник."));

    Picture1->setPixmap(QPixmap(QStringLiteral(":/about/publisher_logo.png")));
    Picture1->setScaledContents(false);
    QPalette window = Picture1->palette();
    window.setColor(QPalette::Window, window.color(QPalette::Base));
    Picture1->setPalette(window);
    Picture1->setAutoFillBackground(true);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Picture1->raise();

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(4890, 2280, 1335, 375));
    Command1->setText(QStringLiteral("Закрыть"));
    Command1->setDefault(true);

    setTabOrder(Command1, Picture1);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Label4, &ClickableLabel::clicked, this,
            [this] { openAddress(AboutSettings::ProductWebPage()); });
    connect(Picture1, &ClickableLabel::clicked, this,
            [this] { openAddress(AboutSettings::PublisherWebPage()); });
}

void Form3::openAddress(const QString& address) const
{
    // A page that cannot be opened (no browser, no handler for the address) is not the box's
    // concern: it stays open and says nothing.
    static_cast<void>(m_openUrl(QUrl(address)));
}

} // namespace vantrel
