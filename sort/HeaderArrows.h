#pragma once

#include <QList>
#include <QPixmap>

namespace vantrel {

// The two arrows that mark the sort column in the list's header, as the header's image list:
// index 0 the up triangle (ascending), index 1 the down triangle (descending), matching the list's
// SortOrder. Each is 10 x 9 pixels, an engraved outline: grey on the sides that face up and to the
// left (the shadow), white on those that face down and to the right (the highlight), transparent
// everywhere else. Needs a running QGuiApplication.
QList<QPixmap> HeaderArrowImages();

} // namespace vantrel
