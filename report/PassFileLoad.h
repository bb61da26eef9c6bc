#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

class PassRecords;

// A report file's passes read without a window, on the readers of the window's load: an HTML
// report or the newer terminal's XML export (picked by the file's content, with the export's
// forward file beside it joined), "." as the decimal mark of the figures' texts.
struct PassFileLoad {
    // The passes as read, each record with its own parameter text; null when the file could not
    // be read.
    std::shared_ptr<const PassRecords> records;
    // The records in the order the main list shows them after a load: by pass number, passes of
    // one number by profit (a stable sort on each, as the list's number keys sort; a sort some
    // record of which has no number is left out, and an export's empty figure sorts lowest).
    std::vector<std::uint32_t> order;
    // Why the file could not be read, in Russian; empty when it was.
    QString error;
    // What of a file that was read was left out or odd (an export's warnings, an ignored forward
    // file), in Russian.
    QStringList warnings;
    // The passes come from the newer terminal's XML export (their settings files are UTF-16).
    bool fromExport = false;

    bool Ok() const { return error.isEmpty(); }
};

// forwardPath, when given, names the forward file to join to an export instead of the one beside
// it; an HTML report takes none.
PassFileLoad LoadPassFile(const QString& path, const QString& forwardPath = {});

} // namespace vantrel
