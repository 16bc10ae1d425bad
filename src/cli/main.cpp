// brushwick-report: analyses a developer folder without a window and prints
// what the application would show, as text or as JSON. It drives the very
// same AppData run as the application and only reads the user defaults.

#include "cli/reportwriter.h"
#include "files/filehelper.h"
#include "model/appdata.h"
#include "model/formatting.h"
#include "platform/defaults.h"
#include "platform/descriptorbudget.h"
#include "platform/pathcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitListingFailed = 1;
constexpr int kExitNotDeveloperFolder = 2;

const char kUsage[] = R"(Usage: brushwick-report [--json] [DEVELOPER_FOLDER]

Analyses a developer folder in the six categories the application shows
(Device Support, Simulators, SwiftUI Previews, DerivedData, Archives, Caches),
measures every found item and prints the results, largest first.

DEVELOPER_FOLDER  the folder to analyse. Without it, the folder last chosen in
                  the application (stored in the user defaults) is used, else
                  the default developer folder, $HOME/Library/Developer/.
                  It must hold a folder named "Xcode".

Options:
  --json          print one JSON object instead of text (see the README)
  -h, --help      show this help

While it runs and standard error is a terminal, a progress line on standard
error shows the items analysed of those found and the bytes counted so far.
The user defaults are read, never written.

Exit status:
  0  the run completed
  1  a category folder could not be listed (the output is still printed,
     with the error)
  2  the folder is not a developer folder, or the arguments are wrong
     (a one-line message on standard error, nothing on standard output)
)";

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void fail(const QString &message)
{
    std::fprintf(stderr, "brushwick-report: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // Raise the open-file limit before anything else opens descriptors.
    (void)DescriptorBudget::process();
    QCoreApplication app(argc, argv);

    bool asJson = false;
    std::optional<QString> folderArgument;
    // The arguments as bytes through the path codec: QCoreApplication::arguments()
    // turns a byte that is not UTF-8 into U+FFFD, and such a folder could
    // then not be named at all.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(PathCodec::decode(std::string_view(argv[i])));
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--json")) {
            asJson = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            writeOut(QByteArray(kUsage));
            return kExitCompleted;
        } else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            fail(QStringLiteral("unknown option %1 (see --help)").arg(ReportWriter::printable(argument)));
            return kExitNotDeveloperFolder;
        } else if (folderArgument) {
            fail(QStringLiteral("only one developer folder can be given (see --help)"));
            return kExitNotDeveloperFolder;
        } else {
            folderArgument = argument;
        }
    }

    Defaults defaults(Defaults::standardFilePath(), Defaults::Mode::ReadOnly);
    AppData data(defaults);
    const QString folder = folderArgument.value_or(
        data.selectedDeveloperPath().value_or(FileHelper::defaultDeveloperFolder()));

    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    bool progressShown = false;
    auto drawProgress = [&] {
        std::fprintf(stderr, "\r\033[K%lld of %lld items analysed, %s", static_cast<long long>(data.analyzedCount()),
                     static_cast<long long>(data.itemsCount()), qPrintable(formatSize(data.totalSize())));
        std::fflush(stderr);
        progressShown = true;
    };

    // changed() comes before the change, so the state is read on the next turn.
    bool checkQueued = false;
    QObject::connect(&data, &AppData::changed, &app, [&] {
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
        fail(QStringLiteral("%1 is not a developer folder: it holds no folder \"Xcode\"")
                 .arg(ReportWriter::printable(folder)));
        return kExitNotDeveloperFolder;
    }
    if (!data.isAnalyzed())
        app.exec();
    if (progressShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

    writeOut(asJson ? ReportWriter::json(data, folder) : ReportWriter::text(data, folder));
    return data.lastError() ? kExitListingFailed : kExitCompleted;
}
