// The list's commands without the main window: what each announces and in which order, and the
// one guard that refuses every command, the About box included, while a load lets events run.
#include "app/ListCommands.h"
#include "widgets/ListView.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// The widgets the commands work on, and the commands over them.
struct Bench {
    QWidget window;
    ListView* list = new ListView(&window);
    QFrame* wait = new QFrame(&window);
    QLabel* level = new QLabel(u"0"_s, &window);
    QPushButton* stepBack = new QPushButton(u"<"_s, &window);
    Form1Services services;
    std::unique_ptr<ListCommands> commands;
    // The announcements in the order they came: busy, idle, list, reordered, selection.
    QStringList heard;
    // Whether each list change came with no command running.
    bool listChangedWhileRunning = false;

    Bench(const QString& folder, test::FakeCommonDialog*& dialog, QStringList& warnings)
    {
        auto fake = std::make_unique<test::FakeCommonDialog>();
        dialog = fake.get();
        services.dialog = std::move(fake);
        services.decimalSeparator = [] { return u","_s; };
        services.programFolder = folder;
        services.clock = [] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); };
        services.openUrl = [](const QUrl&) { return true; };
        services.showWarning = [&warnings](const QString& message) { warnings.append(message); };
        commands = std::make_unique<ListCommands>(
            ListCommandsParts{window, *list, *wait, *level, *stepBack, QPixmap(),
                              [] { return u"A=1\r\n"_s; }, [] { return true; }},
            services);
        ListCommands* c = commands.get();
        QObject::connect(c, &ListCommands::BusyChanged, c,
                         [this](bool running) { heard.append(running ? u"busy"_s : u"idle"_s); });
        QObject::connect(c, &ListCommands::ListChanged, c, [this, c] {
            heard.append(u"list"_s);
            listChangedWhileRunning = listChangedWhileRunning || c->Running();
        });
        QObject::connect(c, &ListCommands::Reordered, c, [this] { heard.append(u"reordered"_s); });
        QObject::connect(c, &ListCommands::SelectionChanged, c,
                         [this] { heard.append(u"selection"_s); });
    }
};

using Command = std::function<void(ListCommands&)>;

} // namespace

Q_DECLARE_METATYPE(Command)

class TestListCommands : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_;

    std::unique_ptr<Bench> makeBench()
    {
        return std::make_unique<Bench>(folder_.path(), dialog_, warnings_);
    }

    QString report(const QString& name, int passes)
    {
        const QString path = QDir(folder_.path()).filePath(name);
        if (!QFile::exists(path)) {
            test::MakeReport(folder_.path(), name,
                             {u"--passes"_s, QString::number(passes), u"--params"_s, u"3"_s,
                              u"--order"_s, u"shuffle"_s});
        }
        return path;
    }

    void load(Bench& bench, const QString& path)
    {
        dialog_->answers = {path};
        bench.commands->Load();
    }

private slots:
    void init()
    {
        const QDir folder(folder_.path());
        for (const QString& name : folder.entryList({u"*.flt"_s}, QDir::Files))
            QFile::remove(folder.filePath(name));
        warnings_.clear();
    }

    // Each command tells what it did once it is over: the rows changed, the same rows reordered,
    // or another row selected; a command that lets events run says so as it starts and ends.
    void announces_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QStringList>("heard");
        const QStringList changed{u"busy"_s, u"idle"_s, u"list"_s};
        QTest::newRow("sort") << Command([](ListCommands& c) { c.Sort(2); })
                              << QStringList{u"busy"_s, u"idle"_s, u"reordered"_s};
        QTest::newRow("filter step of the analysis window") << Command([](ListCommands& c) {
            std::vector<bool> keep(std::size_t(c.List().Store().Count()), false);
            keep[0] = true;
            c.ApplyFilter(keep, u"один"_s);
        }) << changed;
        QTest::newRow("filter step by records") << Command([](ListCommands& c) {
            std::vector<bool> keep(c.List().Store().Count(), true);
            keep[3] = false;
            c.ApplyFilterToRecords(keep, u"без одного"_s);
        }) << changed;
        QTest::newRow("step back") << Command([](ListCommands& c) {
            std::vector<bool> keep(std::size_t(c.List().Store().Count()), true);
            keep[0] = false;
            c.ApplyFilter(keep, u"без первого"_s);
            c.StepBack();
        }) << QStringList{changed + changed};
        QTest::newRow("row clicked")
            << Command([](ListCommands& c) { c.RowClicked(); }) << QStringList{u"selection"_s};
        QTest::newRow("row selected")
            << Command([](ListCommands& c) { c.SelectRow(3); }) << QStringList{u"selection"_s};
        QTest::newRow("row out of range")
            << Command([](ListCommands& c) { c.SelectRow(301); }) << QStringList{};
    }

    void announces()
    {
        QFETCH(const Command, command);
        QFETCH(const QStringList, heard);
        const auto bench = makeBench();
        load(*bench, report(u"small.htm"_s, 300));
        QCOMPARE(bench->heard.first(), u"busy"_s);
        QCOMPARE(bench->heard.mid(bench->heard.size() - 2), (QStringList{u"idle"_s, u"list"_s}));
        bench->heard.clear();

        command(*bench->commands);
        QCOMPARE(bench->heard, heard);
        QVERIFY(!bench->listChangedWhileRunning);
        QVERIFY(!bench->commands->Running());
        QVERIFY(warnings_.isEmpty());
    }

    // While a load runs and lets events run, every other command is refused: no dialog or box
    // opens (the About box's would hold the load until it closed), nothing of the list changes,
    // and the load ends as it would have.
    void refusedWhileALoadRuns_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("about") << Command([](ListCommands& c) { c.About(); });
        QTest::newRow("load") << Command([](ListCommands& c) { c.Load(); });
        QTest::newRow("open") << Command(
            [this](ListCommands& c) { QVERIFY(!c.OpenReport(report(u"small.htm"_s, 300))); });
        QTest::newRow("save") << Command([](ListCommands& c) { c.Save(); });
        QTest::newRow("save of the analysis window")
            << Command([](ListCommands& c) { c.SaveSelectedRow(); });
        QTest::newRow("filter step") << Command([](ListCommands& c) { c.FilterStep(); });
        QTest::newRow("step back") << Command([](ListCommands& c) { c.StepBack(); });
        QTest::newRow("sort") << Command([](ListCommands& c) { c.Sort(2); });
        QTest::newRow("select") << Command([](ListCommands& c) { c.SelectRow(1); });
        QTest::newRow("filter step of the analysis window") << Command([](ListCommands& c) {
            c.ApplyFilter(std::vector<bool>(std::size_t(c.List().Store().Count()), false), u"ни одного"_s);
        });
    }

    void refusedWhileALoadRuns()
    {
        QFETCH(const Command, command);
        const auto bench = makeBench();
        const QString big = report(u"big.htm"_s, 40000);
        load(*bench, report(u"small.htm"_s, 300));
        bench->heard.clear();

        bool ranDuringLoad = false;
        bool boxOpened = false;
        qsizetype dialogsBefore = 0;
        qsizetype dialogsAfter = 0;
        QStringList heardMeanwhile;
        QTimer::singleShot(0, bench->commands.get(), [&] {
            ranDuringLoad = bench->commands->Running();
            // Closes a box the command might open, so that a fault shows as a failure, not a hang.
            QTimer::singleShot(0, qApp, [&boxOpened] {
                if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    boxOpened = true;
                    box->reject();
                }
            });
            dialogsBefore = dialog_->shownKinds.size();
            const QStringList heardBefore = bench->heard;
            command(*bench->commands);
            heardMeanwhile = bench->heard.mid(heardBefore.size());
            dialogsAfter = dialog_->shownKinds.size();
        });
        load(*bench, big);
        QCoreApplication::processEvents(); // the watch for a box, if the load left it

        QVERIFY(ranDuringLoad);
        QVERIFY(!boxOpened);
        QCOMPARE(dialogsAfter, dialogsBefore);
        QCOMPARE(heardMeanwhile, QStringList());
        QCOMPARE(bench->list->Store().Count(), 40000);
        QCOMPARE(bench->heard.count(u"list"_s), 1);
        QCOMPARE(bench->heard.last(), u"list"_s);
        QVERIFY(warnings_.isEmpty());
    }
};

QTEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
