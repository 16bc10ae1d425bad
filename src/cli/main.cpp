// brushwick-report: analyses a developer folder without a window and prints
// what the application would show, as text or as JSON. It drives the very
// same AppData run as the application and only reads the user defaults,
// but for --pin and --unpin, which change the pins kept there; with --trash
// it moves the selected items to the Trash, as the window's trash button
// does, passing pinned items by.

#include "cli/planfile.h"
#include "cli/reportoptions.h"
#include "cli/reportwriter.h"
#include "files/filehelper.h"
#include "files/fserror.h"
#include "model/appdata.h"
#include "model/formatting.h"
#include "model/pins.h"
#include "model/plan.h"
#include "model/selection.h"
#include "model/sizesum.h"
#include "model/trashservice.h"
#include "platform/defaults.h"
#include "platform/descriptorbudget.h"
#include "platform/pathcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "version.h"

namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitListingFailed = 1;
constexpr int kExitOutputFailed = 1;
constexpr int kExitWrongArguments = 2;
constexpr int kExitTrashFailed = 3;
constexpr int kExitDefaultsFailed = 4;
constexpr int kExitSkipped = 5;

void writeError(const QString &line)
{
    std::fprintf(stderr, "brushwick-report: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Standard output was closed when the program started. Its descriptor is
// then held by /dev/null, so that no folder or file opened later takes it
// and gets the report written into it; the report counts as not written.
bool g_outputClosed = false;

// Keeps descriptors 0, 1 and 2 taken, whatever the program was started with.
void holdStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            g_outputClosed = true;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Writes to standard output and flushes; false, after saying why on
// standard error, when not all of it got there (a full disk, a closed
// output): a report that is not there must not pass for one that is.
bool writeOut(const QByteArray &bytes)
{
    int code = g_outputClosed ? EBADF : 0;
    if (code == 0) {
        errno = 0;
        const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        if (written != size_t(bytes.size()) || std::fflush(stdout) != 0 || std::ferror(stdout))
            code = errno != 0 ? errno : EIO;
    }
    if (code == 0)
        return true;
    writeError(QStringLiteral("the output could not be written: %1").arg(FsError::systemReasonText(code)));
    return false;
}

// SIGINT, SIGTERM and SIGHUP while items are moved to the Trash: noted here
// and acted on between two moves, so that no move is cut in half (an info
// file without its item in the Trash).
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void noteStopSignal(int signal)
{
    if (g_stopSignal == 0)
        g_stopSignal = signal;
}

class StopSignalsHeld
{
public:
    StopSignalsHeld()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action{};
            action.sa_handler = noteStopSignal;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            if (::sigaction(kSignals[i], nullptr, &m_previous[i]) != 0)
                continue;
            // A signal ignored from the start (a job started in the
            // background) stays ignored.
            if (m_previous[i].sa_handler == SIG_IGN)
                continue;
            m_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
        }
    }
    ~StopSignalsHeld()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            if (m_installed[i])
                ::sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
    Q_DISABLE_COPY_MOVE(StopSignalsHeld)

    [[nodiscard]] static int received() { return g_stopSignal; }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(kSignals)]{};
    bool m_installed[std::size(kSignals)]{};
};

// Ends the process by `signal` itself, as it would have without the hold,
// so whoever started it sees how it ended (a shell shows 130 for SIGINT).
[[noreturn]] void endBySignal(int signal)
{
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);
}

// A folder given relative to the working folder, made absolute once: the
// Trash needs whole paths. The working folder as the system gives it (no
// links), then "." and ".." taken by name, so the paths shown stay as typed.
QString absoluteFolder(const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')) || folder.isEmpty())
        return folder;
    char *working = ::getcwd(nullptr, 0);
    if (!working)
        return folder;
    const QString base = PathCodec::decode(std::string_view(working));
    std::free(working);
    QString absolute = QDir::cleanPath(FileHelper::joinPath(base, folder));
    if (folder.endsWith(QLatin1Char('/')) && !absolute.endsWith(QLatin1Char('/')))
        absolute += QLatin1Char('/');
    return absolute;
}

// Why `folder` cannot be analysed before its categories are even looked at,
// as the end of a sentence that starts with the folder's name.
std::optional<QString> folderProblem(const QString &folder)
{
    const QByteArray bytes = PathCodec::encode(folder);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return QStringLiteral("does not exist");
    struct stat status{};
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

// --pin, --unpin and --pins: change the pins in the user defaults, then list
// them if asked. Every path is checked before anything is written.
int runPinCommands(const ReportOptions &options, const QString &folder, Defaults &readOnly)
{
    const auto normalized = [&](const QStringList &paths, const QString &verb) -> std::optional<QStringList> {
        QStringList pins;
        for (const QString &path : paths) {
            const auto pin = Pins::normalize(path, folder);
            if (!pin) {
                QString reason = Pins::describe(pin.error());
                if (pin.error() == Pins::Refusal::outsideDeveloperFolder)
                    reason += QLatin1Char(' ') + ReportWriter::printable(folder);
                writeError(
                    QStringLiteral("cannot %1 \"%2\": the path %3").arg(verb, ReportWriter::printable(path), reason));
                return std::nullopt;
            }
            pins.append(*pin);
        }
        return pins;
    };
    const auto toPin = normalized(options.pin, QStringLiteral("pin"));
    const auto toUnpin = normalized(options.unpin, QStringLiteral("unpin"));
    if (!toPin || !toUnpin)
        return kExitWrongArguments;

    // The one place the report writes the user defaults.
    std::optional<Defaults> writable;
    if (!toPin->isEmpty() || !toUnpin->isEmpty())
        writable.emplace(Defaults::standardFilePath(), Defaults::Mode::ReadWrite);
    const auto change = [&](const QStringList &pins, bool add) {
        for (const QString &pin : pins) {
            const auto changed = add ? Pins::pin(*writable, pin) : Pins::unpin(*writable, pin);
            const QString shown = ReportWriter::printable(pin);
            if (!changed) {
                writeError(QStringLiteral("%1; %2 is not %3")
                               .arg(ReportWriter::printable(changed.error()), shown, add ? "pinned" : "unpinned"));
                return false;
            }
            if (*changed)
                writeError(QStringLiteral("%1: %2").arg(add ? "pinned" : "unpinned", shown));
            else
                writeError(QStringLiteral("%1: %2").arg(add ? "already pinned" : "not pinned", shown));
        }
        return true;
    };
    if (!change(*toPin, true) || !change(*toUnpin, false))
        return kExitDefaultsFailed;
    if (!options.listPins)
        return kExitCompleted;

    Defaults &defaults = writable ? *writable : readOnly;
    if (defaults.isDamaged()) {
        writeError(QStringLiteral("the pins cannot be listed: %1").arg(ReportWriter::printable(defaults.error())));
        return kExitDefaultsFailed;
    }
    const Pins::Decoded stored = Pins::current(defaults);
    if (stored.damaged)
        writeError(QStringLiteral("the pins in %1 are damaged; only those that can be read are listed")
                       .arg(ReportWriter::printable(defaults.filePath())));
    QByteArray out;
    if (options.json) {
        QByteArrayList entries;
        for (const QString &pin : stored.pins)
            entries.append(ReportWriter::jsonString(pin));
        out = "{\"schemaVersion\": " + QByteArray::number(ReportWriter::kJsonSchemaVersion) + ", \"pins\": ["
              + entries.join(", ") + "]}\n";
    } else {
        for (const QString &pin : stored.pins)
            out += ReportWriter::printable(pin).toUtf8() + '\n';
    }
    return writeOut(out) ? kExitCompleted : kExitOutputFailed;
}

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

// Moves `requests` to the Trash as one batch, in order, with one line on
// standard error per item and, on a terminal, a progress line. SIGINT,
// SIGTERM and SIGHUP end the moves between two of them. Returns the signal
// that stopped them, or 0.
int moveAsOneBatch(const QList<TrashService::Request> &requests, bool showProgress, bool planned,
                   MoveOutcomes &outcomes)
{
    const StopSignalsHeld held;
    int stopSignal = 0;
    bool progressShown = false;
    TrashService trash;
    trash.moveBatch(
        requests, [&] { return (stopSignal = StopSignalsHeld::received()) != 0; },
        [&](qsizetype index, qsizetype count) {
            if (!showProgress)
                return;
            std::fprintf(stderr, "\r\033[KMoving to the Trash: %lld of %lld", static_cast<long long>(index + 1),
                         static_cast<long long>(count));
            std::fflush(stderr);
            progressShown = true;
        },
        [&](qsizetype index, const MoveOutcome &outcome) {
            if (progressShown) {
                std::fputs("\r\033[K", stderr);
                std::fflush(stderr);
                progressShown = false;
            }
            // The request's own path: the one the user's selection or plan named.
            MoveOutcome kept = outcome;
            kept.item.path = requests[index].item.path;
            switch (kept.kind) {
            case MoveOutcome::Kind::moved:
                writeError(QStringLiteral("moved to the Trash: %1").arg(ReportWriter::printable(kept.item.path)));
                break;
            case MoveOutcome::Kind::skipped:
                // No longer the object that was looked at: left as it is, as the user would want.
                writeError(QStringLiteral("skipped, no longer as %1: %2")
                               .arg(planned ? QStringLiteral("planned") : QStringLiteral("analysed"),
                                    ReportWriter::printable(kept.reason.description)));
                break;
            case MoveOutcome::Kind::failed:
                // The sentence names the item and the reason.
                writeError(ReportWriter::printable(kept.reason.description));
                break;
            }
            outcomes.append(std::move(kept));
        });
    outcomes.stopped = stopSignal != 0 || StopSignalsHeld::received() != 0;
    outcomes.notTried = requests.size() - outcomes.totals.tried();
    return stopSignal != 0 ? stopSignal : StopSignalsHeld::received();
}

// The last line of a run that moves: what became of the items, in one line
// that a log can keep.
void writeSummary(const MoveOutcomes &outcomes)
{
    const MoveTotals &totals = outcomes.totals;
    if (totals.tried() == 0 && outcomes.notTried == 0) {
        writeError(QStringLiteral("summary: nothing selected, nothing moved"));
        return;
    }
    QString line =
        QStringLiteral("summary: moved %1 %2 (%3), skipped %4, failed %5")
            .arg(QString::number(totals.moved), totals.moved == 1 ? QStringLiteral("item") : QStringLiteral("items"),
                 formatSize(totals.movedSize), QString::number(totals.skipped), QString::number(totals.failed));
    if (outcomes.notTried > 0)
        line += QStringLiteral(", not tried %1").arg(outcomes.notTried);
    writeError(line);
}

// The exit status of a run that moved items: a failed move wins, then
// output that could not be written (or a listing that failed), then a skip.
int movedStatus(const MoveOutcomes &outcomes, bool written, bool listingFailed)
{
    if (outcomes.totals.failed > 0)
        return kExitTrashFailed;
    if (!written || listingFailed)
        return kExitOutputFailed;
    return outcomes.totals.skipped > 0 ? kExitSkipped : kExitCompleted;
}

// The pins as a set, or nothing (after saying why) when moving now could take
// an item the user meant to keep: the defaults or the pins cannot all be read.
std::optional<QSet<QString>> pinsForMoving(const Defaults &defaults)
{
    const Pins::Decoded pins = Pins::read(defaults);
    if (defaults.filePath().isEmpty()) {
        // No home: where the pins would be kept cannot be known.
        writeError(QStringLiteral("nothing is moved: %1").arg(ReportWriter::printable(defaults.error())));
        return std::nullopt;
    }
    if (defaults.isDamaged() || pins.damaged) {
        writeError(QStringLiteral("nothing is moved: the pins in %1 cannot all be read")
                       .arg(ReportWriter::printable(defaults.filePath())));
        return std::nullopt;
    }
    return Pins::matchSet(pins.pins);
}

// --apply: moves exactly the items of a plan file, each only if it is still
// the object that was planned, in the developer folder the plan names. No
// analysis: what the plan's maker saw is what moves, or nothing does.
int runApply(const ReportOptions &options, const Defaults &defaults, bool showProgress)
{
    const QString &file = *options.applyFile;
    const QString shown = ReportWriter::printable(file);
    const auto bytes = PlanFile::read(file, Plan::kMaxBytes);
    if (!bytes) {
        writeError(shown + QLatin1Char(' ') + bytes.error());
        return kExitWrongArguments;
    }
    const auto plan = Plan::read(*bytes);
    if (!plan) {
        writeError(
            QStringLiteral("%1 is no plan that can be used: %2").arg(shown, ReportWriter::printable(plan.error())));
        return kExitWrongArguments;
    }
    const QString folder = options.folder ? absoluteFolder(*options.folder) : plan->developerFolder;
    const auto applicable = Plan::checkApplicable(*plan, QDateTime::currentDateTimeUtc(),
                                                  std::chrono::hours(options.maxPlanAgeHours), folder);
    if (!applicable) {
        writeError(QStringLiteral("%1 cannot be applied: %2 (see --max-plan-age)")
                       .arg(shown, ReportWriter::printable(applicable.error())));
        return kExitWrongArguments;
    }
    if (const auto problem = folderProblem(plan->developerFolder)) {
        writeError(ReportWriter::printable(plan->developerFolder) + QLatin1Char(' ') + *problem);
        return kExitWrongArguments;
    }
    // As for every other run: only a developer folder, never the home folder
    // or any other a plan file names.
    if (!FileHelper::isDeveloperFolder(plan->developerFolder)) {
        writeError(QStringLiteral("%1 cannot be applied: %2 is not a developer folder: it holds no folder \"Xcode\"")
                       .arg(shown, ReportWriter::printable(plan->developerFolder)));
        return kExitWrongArguments;
    }
    const auto pins = pinsForMoving(defaults);
    if (!pins)
        return kExitDefaultsFailed;

    ReportWriter::AppliedPlan applied{file, plan->developerFolder, plan->created, plan->entries.size(), {}};
    QList<TrashService::Request> requests;
    requests.reserve(plan->entries.size());
    for (const Plan::Entry &entry : plan->entries) {
        const AnalysisItem item = Plan::itemFor(entry, plan->developerFolder);
        // Pinned since the plan was made: the pin wins.
        if (Pins::isPinned(*pins, item)) {
            applied.trash.append(MoveOutcome::skipped(item, entry.category,
                                                      trashError(item.path, EPERM, QStringLiteral("it is pinned"))));
            writeError(QStringLiteral("skipped, it is pinned: %1").arg(ReportWriter::printable(item.path)));
            continue;
        }
        requests.append({nullptr, item, true, entry.category});
    }
    const int stopSignal = moveAsOneBatch(requests, showProgress, true, applied.trash);
    const bool written = writeOut(options.json ? ReportWriter::json(applied) : ReportWriter::text(applied));
    writeSummary(applied.trash);
    if (stopSignal != 0) {
        writeError(QStringLiteral("stopped by signal %1 before the remaining moves").arg(stopSignal));
        endBySignal(stopSignal);
    }
    return movedStatus(applied.trash, written, false);
}

// --plan: writes the selection to the plan file. Items that could never be
// moved (not looked at when analysed) are left out, and said so.
bool writePlan(const QString &file, const QString &folder, const QList<Selection::Entry> &selected,
               const QDateTime &now)
{
    Plan::Document plan{folder, now, {}};
    for (const Selection::Entry &entry : selected) {
        if (!entry.item.developerFolder.isEmpty())
            plan.developerFolder = entry.item.developerFolder;
        if (const auto planned = Plan::entryFor(entry.analysis->group(), entry.item))
            plan.entries.append(*planned);
        else
            writeError(QStringLiteral("not in the plan, as it could not be looked at: %1")
                           .arg(ReportWriter::printable(entry.item.path)));
    }
    // Refused here, before anything is written, when --apply would refuse it.
    const auto bytes = Plan::encode(plan);
    if (!bytes) {
        writeError(QStringLiteral("the plan is not written to %1: %2; narrow the selection")
                       .arg(ReportWriter::printable(file), ReportWriter::printable(bytes.error())));
        return false;
    }
    const auto written = PlanFile::write(file, *bytes);
    if (!written) {
        writeError(ReportWriter::printable(file) + QLatin1Char(' ') + written.error());
        return false;
    }
    quint64 total = 0;
    for (const Plan::Entry &entry : std::as_const(plan.entries))
        total = addSizes(total, entry.size);
    writeError(QStringLiteral("plan written to %1: %2 %3, %4; nothing moved")
                   .arg(ReportWriter::printable(file), QString::number(plan.entries.size()),
                        plan.entries.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"),
                        formatSize(total)));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    holdStandardDescriptors();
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
        return writeOut(parsed.text.toUtf8()) ? kExitCompleted : kExitOutputFailed;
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
    const QString folder = absoluteFolder(
        options.folder.value_or(data.selectedDeveloperPath().value_or(FileHelper::defaultDeveloperFolder())));
    if (options.isPinCommand())
        return runPinCommands(options, folder, defaults);
    const bool showProgress = isTerminal(STDERR_FILENO);
    if (options.applyFile)
        return runApply(options, defaults, showProgress);
    // No selection takes a pinned item. Moving things while the pins cannot
    // all be read could take one the user meant to keep.
    const Pins::Decoded pins = Pins::read(defaults);
    if (options.trash) {
        const auto pinSet = pinsForMoving(defaults);
        if (!pinSet)
            return kExitDefaultsFailed;
        options.filter.pins = *pinSet;
    } else {
        if (pins.damaged)
            writeError(QStringLiteral("the pins in %1 are damaged; only those that can be read are honoured")
                           .arg(ReportWriter::printable(defaults.filePath())));
        options.filter.pins = Pins::matchSet(pins.pins);
    }
    if (const auto problem = folderProblem(folder)) {
        writeError(ReportWriter::printable(folder) + QLatin1Char(' ') + *problem);
        return kExitWrongArguments;
    }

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

    // changed() comes before the change, so the progress is read on the next turn.
    bool progressQueued = false;
    const auto progress = QObject::connect(&data, &AppData::changed, &app, [&] {
        if (!showProgress || progressQueued)
            return;
        progressQueued = true;
        QTimer::singleShot(0, &app, [&] {
            progressQueued = false;
            if (sinceProgress.elapsed() >= 100) {
                drawProgress();
                sinceProgress.restart();
            }
        });
    });
    // The report is written once the run has ended: every category finished,
    // its groups in order.
    const auto ended = QObject::connect(&data, &AppData::analysisEnded, &app, &QCoreApplication::quit);

    // "Older than" counts from the run's start, not from its end.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    data.setDeveloperPath(folder);
    if (data.lastError() && data.lastError()->kind() == AppError::Kind::invalidDeveloperPath) {
        writeError(QStringLiteral("%1 is not a developer folder: it holds no folder \"Xcode\"")
                       .arg(ReportWriter::printable(folder)));
        return kExitWrongArguments;
    }
    // A run with nothing to queue has ended already.
    if (!data.isAnalyzed())
        app.exec();
    QObject::disconnect(progress);
    QObject::disconnect(ended);
    clearProgress();

    ReportWriter::Extras extras;
    int stopSignal = 0;
    if (options.trash) {
        // One batch, in list order; each success changes the analysis as
        // the window's trash button does. What was moved is still printed
        // when a signal stops the moves.
        const QList<Selection::Entry> selected = Selection::select(data, options.filter, now);
        QList<TrashService::Request> requests;
        requests.reserve(selected.size());
        for (const Selection::Entry &entry : selected)
            requests.append({entry.analysis, entry.item});
        MoveOutcomes outcomes;
        stopSignal = moveAsOneBatch(requests, showProgress, false, outcomes);
        extras.trash = std::move(outcomes);
    }
    // What is selected now, after any moves.
    QList<Selection::Entry> selected = Selection::select(data, options.filter, now);
    // The JSON lists what could not be measured; beside text, standard error does.
    if (!options.json) {
        for (const QString &line : ReportWriter::unmeasuredLines(data))
            writeError(line);
    }
    bool written = true;
    if (options.planFile)
        written = writePlan(*options.planFile, folder, selected, now);
    if (options.print0) {
        QByteArray out;
        for (const auto &entry : std::as_const(selected)) {
            out += PathCodec::encode(entry.item.path);
            out += '\0';
        }
        written = writeOut(out) && written;
    } else {
        if (options.hasFilter())
            extras.selection = std::move(selected);
        written =
            writeOut(options.json ? ReportWriter::json(data, folder, extras) : ReportWriter::text(data, folder, extras))
            && written;
    }
    if (extras.trash)
        writeSummary(*extras.trash);
    if (stopSignal != 0) {
        writeError(QStringLiteral("stopped by signal %1 before the remaining moves").arg(stopSignal));
        endBySignal(stopSignal);
    }
    if (extras.trash)
        return movedStatus(*extras.trash, written, data.lastError().has_value());
    if (!written)
        return kExitOutputFailed;
    return data.lastError() ? kExitListingFailed : kExitCompleted;
}
