/*
 * Adapts Qt's static QDesktopServices::openUrl to a UrlOpener that captures no state.
 */
#include "widgets/UrlOpener.h"

#include <QDesktopServices>

namespace vantrel {

UrlOpener DesktopUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace vantrel
