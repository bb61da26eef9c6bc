#pragma once

#include <QString>

// The About box's web addresses and the publisher's name are fixed when the program is built
// (the cache variables VANTREL_PRODUCT_WEB_PAGE, VANTREL_PUBLISHER_WEB_PAGE and
// VANTREL_PUBLISHER_NAME); nothing reads them at run time.
namespace vantrel::AboutSettings {

// Absolute web addresses with their scheme, e.g. "https://vantrel.example.org/".
QString ProductWebPage();
QString PublisherWebPage();
// The name that ends the notice line.
QString PublisherName();
// "Vantrel" and the program's major and minor version: "Vantrel 1.1".
QString ProgramTitle();

} // namespace vantrel::AboutSettings
