#include "about/AboutSettings.h"

namespace vantrel::AboutSettings {

// The build passes the values as UTF-8 string literals, so a publisher name may hold any letters.
QString ProductWebPage()
{
    return QString::fromUtf8(VANTREL_PRODUCT_WEB_PAGE);
}

QString PublisherWebPage()
{
    return QString::fromUtf8(VANTREL_PUBLISHER_WEB_PAGE);
}

QString PublisherName()
{
    return QString::fromUtf8(VANTREL_PUBLISHER_NAME);
}

QString ProgramTitle()
{
    return QStringLiteral("Vantrel ") + QString::fromUtf8(VANTREL_VERSION);
}

} // namespace vantrel::AboutSettings
