#pragma once

#include "model/analysisitem.h"

#include <QByteArray>
#include <QLatin1String>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

class Defaults;

// Items the user keeps: no clean-up rule ever selects a pinned item, in the
// window or in the report. A pin is the item's path relative to the
// developer folder ("Xcode/DerivedData/App-abc"): no leading or trailing
// "/", no empty, "." or ".." component. It is kept byte for byte, and
// matches an item as names are matched everywhere: a path that differs only
// in Unicode normalisation is the same (names from the other platform are
// often decomposed).
//
// Kept in the user defaults under kDefaultsKey as bytes: each path's bytes
// (PathCodec) followed by a NUL, which no path holds, so any name survives,
// newlines and bytes that are not UTF-8 included.
namespace Pins {

inline const QLatin1String kDefaultsKey("pinnedItems");

// Why a path given by the user names no pin.
enum class Refusal {
    empty,
    holdsNul,
    // "." or ".." among its components: a pin is compared as written, so
    // it could never name the item meant.
    dotComponent,
    outsideDeveloperFolder,
    isDeveloperFolder,
};

// The end of a sentence that starts with the path: "is empty", ...
[[nodiscard]] QString describe(Refusal refusal);

// The pin for `path` as the user gave it: absolute, inside `developerFolder`
// (compared as written, once repeated and trailing "/" are dropped), or
// relative to `developerFolder`, never to the working folder.
[[nodiscard]] std::expected<QString, Refusal> normalize(const QString &path, const QString &developerFolder);

// The item's path relative to the developer folder of the run that found it,
// in the form pins are kept; none when it does not lie inside that folder.
[[nodiscard]] std::optional<QString> relativePath(const AnalysisItem &item);

// The set isPinned looks in: each pin as kept and in its composed form.
[[nodiscard]] QSet<QString> matchSet(const QStringList &pins);

// Whether a pin of `pins` (from matchSet) names `item`.
[[nodiscard]] bool isPinned(const QSet<QString> &pins, const AnalysisItem &item);

// The stored value of `pins`, and back. Decoding keeps only entries in the
// stored form, each once, in order: an entry that is empty, not in that
// form or not ended by a NUL (cut short, it could name another item) is
// dropped, and the value counts as damaged.
[[nodiscard]] QByteArray encode(const QStringList &pins);
struct Decoded {
    QStringList pins;
    bool damaged = false;
};
[[nodiscard]] Decoded decode(const QByteArray &value);

// The pins `defaults` holds. A value that is not bytes holds none and is
// damaged.
[[nodiscard]] Decoded read(const Defaults &defaults);
// The same after reading the defaults file again, so that pins another
// process (the report, the window) set meanwhile are seen. A file that
// cannot be read now leaves what `defaults` held.
[[nodiscard]] Decoded current(Defaults &defaults);

// Adds or removes `pin` (in the stored form) in the defaults file as it is
// now: a pin that differs only in normalisation is the same pin, so adding
// finds it there already and removing takes it away. True when that changed
// the pins, false when it was already so; an
// error, and nothing stored, when the file or its pins are damaged or the
// file cannot be written.
[[nodiscard]] std::expected<bool, QString> pin(Defaults &defaults, const QString &pin);
[[nodiscard]] std::expected<bool, QString> unpin(Defaults &defaults, const QString &pin);

} // namespace Pins
