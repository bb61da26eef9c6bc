#pragma once

#include "platform/Clock.h"
#include "widgets/CommonDialog.h"
#include "platform/LocaleInfo.h"
#include "widgets/UrlOpener.h"

#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace vantrel {

// What the main window takes from its surroundings. The program passes the real ones; tests
// replace the file dialog, the locale, the folder, the clock, the browser and the message box.
struct Form1Services {
    std::unique_ptr<CommonDialog> dialog;                         // null: Qt's file dialog
    DecimalSeparatorSource decimalSeparator;                      // empty: the user's locale
    QString programFolder;                                        // where the snapshot files live
    Clock clock;                                                  // empty: the system clock
    UrlOpener openUrl;                                            // empty: the desktop's browser
    std::function<void(const QString& message)> showWarning;      // empty: a message box
    std::function<std::unique_ptr<QSettings>()> analysisSettings; // empty: the user's settings
};

} // namespace vantrel
