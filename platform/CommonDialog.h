#pragma once

#include <QString>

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

protected:
    void setChosen(const QString& fileName) { fileName_ = fileName; }

private:
    QString fileName_;
    QString filter_;
};

// The filter in Qt's form: "description (patterns);;...". File names are case-sensitive here, so
// each "*.ext" pattern also takes "*.EXT", and "*.htm" also takes "*.html".
QString QtFileDialogFilter(const QString& filter);

// CommonDialog shown as Qt's own file dialog, the same on every desktop.
class QtCommonDialog final : public CommonDialog {
public:
    explicit QtCommonDialog(QWidget* parent) : parent_(parent) {}
    void ShowOpen() override;
    void ShowSave() override;

private:
    QWidget* parent_;
};

} // namespace vantrel
