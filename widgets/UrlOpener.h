#pragma once

#include <QUrl>

#include <functional>

namespace vantrel {

// Hands a web address to the user's default browser and tells whether that worked. Tests put a
// recorder in its place.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener DesktopUrlOpener();

} // namespace vantrel
