#pragma once

#include <QString>

#include <memory>
#include <utility>

class QSettings;
class QWidget;

namespace vantrel {

// The file dialog that the main window shares between opening reports and saving settings.
// Callers set FileName and Filter, show it, and read FileName back: the chosen path, or the empty
// text after Cancel. The filter is written as "description|pattern|description|pattern...".
class CommonDialog {
public:
    virtual ~CommonDialog() = default;

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

    virtual void ShowOpen() = 0;
    virtual void ShowSave() = 0;
    // The caller read or wrote the file the dialog last returned: only now is its folder worth
    // coming back to. A failed save or a file that was no report is never told.
    virtual void FileUsed() {}

protected:
    void setChosen(const QString& fileName) { fileName_ = fileName; }

private:
    QString fileName_;
    QString filter_;
};

// The filter in Qt's form: "description (patterns);;...". File names are case-sensitive here, so
// each "*.ext" pattern also takes "*.EXT", and "*.htm" also takes "*.html".
QString QtFileDialogFilter(const QString& filter);

// The folder each file dialog last returned a file from that was then read or written, each
// kind its own, kept between runs in QSettings under "dialogs/openFolder" and
// "dialogs/saveFolder".
class LastFolders {
public:
    enum class Kind { Open, Save };

    // The program's user settings (organisation and application "Vantrel").
    LastFolders() = default;
    // The given INI file instead, so that tests never touch the user's settings.
    explicit LastFolders(const QString& iniFile) : iniFile_(iniFile) {}

    // The folder kept for the kind; empty when none is, or when it is no longer an ordinary
    // folder the user may write (see OrdinaryWritableFolder).
    QString Folder(Kind kind) const;
    // Keeps the folder of the chosen file (an absolute path); an empty path keeps nothing.
    void Remember(Kind kind, const QString& chosenFile) const;

private:
    std::unique_ptr<QSettings> settings() const;
    static QString keyOf(Kind kind);

    QString iniFile_;
};

// Whether the path is a folder a file dialog may start in: a directory the user may write, on a
// file system that holds files. Not the kernel's views (/proc, /sys and the like, whose files
// can block whoever reads them), not the devices' folder (/dev), not a FIFO or any other file.
bool OrdinaryWritableFolder(const QString& path);

// The path a dialog starts at: an absolute file name as it is; a bare or relative file name in
// the folder; the folder alone for an empty file name. Without a folder the file name as it is.
QString DialogStartPath(const QString& folder, const QString& fileName);

// CommonDialog shown as Qt's own file dialog, the same on every desktop. Each kind starts in the
// folder of the last file it returned that was then used, else in the home folder. The dialog
// tells files apart by their names alone: it never opens a file to guess its type, which on a
// special file system (/proc/kmsg) blocks for ever.
class QtCommonDialog final : public CommonDialog {
public:
    explicit QtCommonDialog(QWidget* parent, LastFolders folders = {})
        : parent_(parent), folders_(std::move(folders))
    {
    }
    void ShowOpen() override;
    void ShowSave() override;
    void FileUsed() override;

private:
    void show(LastFolders::Kind kind);

    QWidget* parent_;
    LastFolders folders_;
    LastFolders::Kind shownKind_ = LastFolders::Kind::Open;
};

} // namespace vantrel
