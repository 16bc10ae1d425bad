// brushwick-report: analyses a developer folder without a window and prints
// what the application would show, as text or as JSON. It drives the very
// same AppData run as the application and only reads the user defaults;
// with --trash it moves the selected items to the Trash, as the window's
// trash button does.

#include "cli/reportoptions.h"
#include "cli/reportwriter.h"
#include "cli/selection.h"
#include "files/filehelper.h"
#include "files/fserror.h"
#include "model/appdata.h"
#include "model/formatting.h"
#include "model/itemtrash.h"
#include "platform/defaults.h"
#include "platform/descriptorbudget.h"
#include "platform/pathcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "version.h"

namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitListingFailed = 1;
constexpr int kExitWrongArguments = 2;
constexpr int kExitTrashFailed = 3;

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeError(const QString &line)
{
    std::fprintf(stderr, "brushwick-report: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Why `folder` cannot be analysed before its categories are even looked at,
// as the end of a sentence that starts with the folder's name.
std::optional<QString> folderProblem(const QString &folder)
{
    const QByteArray bytes = PathCodec::encode(folder);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return QStringLiteral("does not exist");
    struct stat status {};
    if (::stat(bytes.constData(), &status) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return QStringLiteral("does not exist");
        return QStringLiteral("cannot be read (%1)").arg(FsError::systemReasonText(code));
    }
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("is not a folder");
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("cannot be read (%1)").arg(FsError::systemReasonText(errno));
    ::close(fd);
    return std::nullopt;
}

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Raise the open-file limit before anything else opens descriptors.
    (void)DescriptorBudget::process();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brushwick-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRUSHWICK_VERSION));

    // The arguments as bytes through the path codec: QCoreApplication::arguments()
    // turns a byte that is not UTF-8 into U+FFFD, and such a folder could
    // then not be named at all.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(PathCodec::decode(std::string_view(argv[i])));
    auto parsed = ReportCommandLine::parse(arguments);
    switch (parsed.action) {
    case ReportCommandLine::Parsed::Action::help:
    case ReportCommandLine::Parsed::Action::version:
        writeOut(parsed.text.toUtf8());
        return kExitCompleted;
    case ReportCommandLine::Parsed::Action::error:
        writeError(parsed.text);
        return kExitWrongArguments;
    case ReportCommandLine::Parsed::Action::run:
        break;
    }
    ReportOptions &options = parsed.options;

    Defaults defaults(Defaults::standardFilePath(), Defaults::Mode::ReadOnly);
    AppData data(defaults);
    if (const auto resolved = ReportCommandLine::resolveCategories(options, data); !resolved) {
        writeError(resolved.error());
        return kExitWrongArguments;
    }
    const QString folder =
        options.folder.value_or(data.selectedDeveloperPath().value_or(FileHelper::defaultDeveloperFolder()));
    if (const auto problem = folderProblem(folder)) {
        writeError(ReportWriter::printable(folder) + QLatin1Char(' ') + *problem);
        return kExitWrongArguments;
    }

    const bool showProgress = isTerminal(STDERR_FILENO);
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    bool progressShown = false;
    auto drawProgress = [&] {
        std::fprintf(stderr, "\r\033[K%lld of %lld items analysed, %s", static_cast<long long>(data.analyzedCount()),
                     static_cast<long long>(data.itemsCount()), qPrintable(formatSize(data.totalSize())));
        std::fflush(stderr);
        progressShown = true;
    };
    auto clearProgress = [&] {
        if (progressShown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            progressShown = false;
        }
    };

    // changed() comes before the change, so the state is read on the next turn.
    bool checkQueued = false;
    const auto connection = QObject::connect(&data, &AppData::changed, &app, [&] {
        if (checkQueued)
            return;
        checkQueued = true;
        QTimer::singleShot(0, &app, [&] {
            checkQueued = false;
            if (showProgress && sinceProgress.elapsed() >= 100) {
                drawProgress();
                sinceProgress.restart();
            }
            if (data.isAnalyzed())
                app.quit();
        });
    });

    data.setDeveloperPath(folder);
    if (data.lastError() && data.lastError()->kind() == AppError::Kind::invalidDeveloperPath) {
        writeError(QStringLiteral("%1 is not a developer folder: it holds no folder \"Xcode\"")
                       .arg(ReportWriter::printable(folder)));
        return kExitWrongArguments;
    }
    if (!data.isAnalyzed())
        app.exec();
    QObject::disconnect(connection);
    clearProgress();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    ReportWriter::Extras extras;
    if (options.trash) {
        ReportWriter::TrashOutcome outcome;
        const QList<Selection::Entry> selected = Selection::select(data, options.filter, now);
        // One at a time, in list order; each success changes the analysis as
        // the window's trash button does.
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const AnalysisItem &item = selected[i].item;
            if (showProgress) {
                std::fprintf(stderr, "\r\033[KMoving to the Trash: %lld of %lld", static_cast<long long>(i + 1),
                             static_cast<long long>(selected.size()));
                std::fflush(stderr);
                progressShown = true;
            }
            const auto moved = moveItemToTrash(*selected[i].analysis, item);
            clearProgress();
            if (moved) {
                outcome.moved.append(item);
                writeError(QStringLiteral("moved to the Trash: %1").arg(ReportWriter::printable(item.path)));
            } else {
                outcome.failed.append({item, moved.error().description});
                // The sentence names the item and the reason.
                writeError(ReportWriter::printable(moved.error().description));
            }
        }
        extras.trash = std::move(outcome);
    }
    // What is selected now, after any moves.
    QList<Selection::Entry> selected = Selection::select(data, options.filter, now);
    if (options.print0) {
        QByteArray out;
        for (const auto &entry : std::as_const(selected)) {
            out += PathCodec::encode(entry.item.path);
            out += '\0';
        }
        writeOut(out);
    } else {
        if (options.hasFilter())
            extras.selection = std::move(selected);
        writeOut(options.json ? ReportWriter::json(data, folder, extras) : ReportWriter::text(data, folder, extras));
    }
    if (extras.trash && !extras.trash->failed.isEmpty())
        return kExitTrashFailed;
    return data.lastError() ? kExitListingFailed : kExitCompleted;
}
