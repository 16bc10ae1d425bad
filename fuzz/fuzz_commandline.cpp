// The report's command line. The input is the arguments, split at NUL bytes
// (no argument can hold one) and decoded as the program decodes them.
// Whatever they are, the result is a run, help, the version or a one-line
// error, and never a run the options forbid: --trash and --plan only beside
// an option that picks items, --apply beside none, as read here from the raw
// arguments. Sizes, days and counts are read from ASCII only, and to the values worked out here another
// way: anything else could select, and move to the Trash, more than was
// asked for.

#include "cli/reportoptions.h"
#include "model/selection.h"
#include "platform/pathcodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

using Wide = unsigned __int128;
constexpr Wide kBeyond64Bits = Wide(1) << 64;

[[noreturn]] void fail(const char *what, const QString &argument, std::string_view bytes)
{
    std::fprintf(stderr, "%s; argument \"%s\"; input:", what, qPrintable(argument));
    for (const char c : bytes)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of ASCII digits; anything of 2^64 or more counts as 2^64.
std::optional<Wide> digitsValue(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    Wide value = 0;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = std::min(value * 10 + (c.unicode() - u'0'), kBeyond64Bits);
    }
    return value;
}

// What parseSize must give, worked out by hand: the grammar one character at
// a time, the value in 128 bits. A fraction of more than 18 digits does not
// fit those bits; of such a size only its form is known.
struct ExpectedSize {
    bool wellFormed = false;
    bool valueKnown = false;
    std::optional<quint64> bytes;
};

ExpectedSize expectedSize(QStringView text)
{
    qsizetype i = 0;
    auto digitRun = [&] {
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        return text.sliced(start, i - start);
    };
    const QStringView whole = digitRun();
    if (whole.isEmpty())
        return {};
    QStringView fraction;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        fraction = digitRun();
        if (fraction.isEmpty())
            return {};
    }
    int shift = 0;
    if (i < text.size()) {
        constexpr std::u16string_view units = u"KMGTkmgt";
        if (const auto at = units.find(text[i].unicode()); at != units.npos) {
            shift = 10 * int(at % 4 + 1);
            ++i;
        }
    }
    if (i < text.size() && (text[i] == u'B' || text[i] == u'b'))
        ++i;
    if (i != text.size() || (shift == 0 && !fraction.isEmpty()))
        return {};

    ExpectedSize expected;
    expected.wellFormed = true;
    if (fraction.size() > 18)
        return expected;
    expected.valueKnown = true;
    const Wide wholeValue = *digitsValue(whole);
    if (wholeValue >= kBeyond64Bits)
        return expected;
    Wide total = wholeValue << shift;
    if (!fraction.isEmpty()) {
        Wide scale = 1;
        for (qsizetype n = 0; n < fraction.size(); ++n)
            scale *= 10;
        total += (*digitsValue(fraction) << shift) / scale;
    }
    if (total < kBeyond64Bits)
        expected.bytes = quint64(total);
    return expected;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

void checkSize(const QString &argument, std::string_view bytes)
{
    const std::optional<quint64> parsed = Selection::parseSize(argument);
    if (parsed && !isAscii(argument))
        fail("a size read from text that is not ASCII", argument, bytes);
    const ExpectedSize expected = expectedSize(argument);
    if (parsed && !expected.wellFormed)
        fail("a size read from text that is not one", argument, bytes);
    if (expected.valueKnown && parsed != expected.bytes)
        fail(parsed ? "a size read as another value" : "a size refused", argument, bytes);
}

void checkDays(const QString &argument, std::string_view bytes)
{
    const std::optional<qint64> parsed = ReportCommandLine::parseDays(argument);
    const auto value = digitsValue(argument);
    std::optional<qint64> expected;
    if (value && *value <= Wide(ReportCommandLine::kMaxDays))
        expected = qint64(*value);
    if (parsed != expected)
        fail(parsed ? "days read as another value, or from what is not a number" : "days refused", argument, bytes);
}

void checkKeepNewest(const QString &argument, std::string_view bytes)
{
    const std::optional<qint64> parsed = ReportCommandLine::parseKeepNewest(argument);
    const auto value = digitsValue(argument);
    std::optional<qint64> expected;
    if (value && *value >= 1 && *value <= Wide(ReportCommandLine::kMaxKeepNewest))
        expected = qint64(*value);
    if (parsed != expected)
        fail(parsed ? "a count read as another value, or from what is not a number" : "a count refused", argument,
             bytes);
}

// The report's long options, by whether they take a value, and those that
// pick items by themselves. A new option goes here, or every run that
// gives it fails below.
constexpr std::u16string_view kValueOptions[] = {u"category", u"older-than", u"larger-than", u"keep-newest", u"pin",
                                                 u"unpin",    u"plan",       u"apply",       u"max-plan-age"};
constexpr std::u16string_view kFlagOptions[] = {u"help", u"version", u"json", u"print0", u"stale", u"trash", u"pins"};
constexpr std::u16string_view kPickingOptions[] = {u"category", u"older-than", u"larger-than", u"keep-newest",
                                                   u"stale"};

bool listed(std::u16string_view name, const auto &names)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Whether the arguments of an accepted command line give an option that
// picks items, read as the parser reads them: "--" alone ends the options;
// a long option is "--name" or "--name=value", and one that takes a value
// without "=" takes the next argument as it is, "--" or an option name
// alike; "-" alone is a folder, and other single-dash arguments are the
// letters of -h and -v, which take no value. No value when an option is
// one this reading does not know.
std::optional<bool> argumentsPickItems(const QStringList &arguments)
{
    bool picks = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        if (!argument.startsWith(u"--"))
            continue;
        const qsizetype equals = argument.indexOf(u'=');
        const QStringView name = QStringView(argument).sliced(2, (equals < 0 ? argument.size() : equals) - 2);
        const std::u16string_view key(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
        const bool takesValue = listed(key, kValueOptions);
        if (!takesValue && !listed(key, kFlagOptions))
            return std::nullopt;
        picks = picks || listed(key, kPickingOptions);
        if (takesValue && equals < 0)
            ++i;
    }
    return picks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    QStringList arguments{QStringLiteral("brushwick-report")};
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const QString argument = PathCodec::decode(bytes.substr(start, end - start));
        checkSize(argument, bytes);
        checkDays(argument, bytes);
        checkKeepNewest(argument, bytes);
        arguments.append(argument);
        start = end + 1;
    }

    const auto parsed = ReportCommandLine::parse(arguments);
    switch (parsed.action) {
    case ReportCommandLine::Parsed::Action::run: {
        const ReportOptions &options = parsed.options;
        const std::optional<bool> picks = argumentsPickItems(arguments);
        if (!picks)
            fail("an accepted option the oracle does not know", {}, bytes);
        if (options.trash && !*picks)
            fail("--trash accepted without an option that picks items", {}, bytes);
        if (options.planFile && !*picks)
            fail("--plan accepted without an option that picks items", {}, bytes);
        // A plan is applied as planned: nothing may seem to narrow or widen it.
        if (options.applyFile && (*picks || options.trash || options.print0 || options.planFile))
            fail("--apply accepted beside a filter, --trash, --print0 or --plan", {}, bytes);
        // The guard's own question, answered the same way.
        if (options.picksItems() != *picks)
            fail(*picks ? "an option that picks items is not counted" : "a picking rule out of nothing", {}, bytes);
        if (options.filter.keepNewest && *options.filter.keepNewest < 1)
            fail("--keep-newest accepted below 1", {}, bytes);
        if (options.print0 && options.json)
            fail("--print0 accepted with --json", {}, bytes);
        if (options.print0 && options.trash)
            fail("--print0 accepted with --trash", {}, bytes);
        // The pin commands analyse nothing, so nothing may ride along that
        // selects or moves; and pins never count as a filter.
        if (options.isPinCommand() && (options.hasFilter() || options.trash || options.print0))
            fail("a pin command accepted with a filter, --trash or --print0", {}, bytes);
        if (!options.pin.isEmpty() && !options.unpin.isEmpty())
            fail("--pin accepted with --unpin", {}, bytes);
        if (!options.filter.pins.isEmpty())
            fail("pins taken from the command line into the filter", {}, bytes);
        break;
    }
    case ReportCommandLine::Parsed::Action::error:
        // Printed as one line on a terminal: nothing in it may act on one.
        if (parsed.text.isEmpty())
            fail("an error without a message", {}, bytes);
        for (const QChar ch : parsed.text) {
            const char16_t c = ch.unicode();
            if (c < 0x20 || (c >= 0x7f && c < 0xa0))
                fail("a control character in the error message", parsed.text, bytes);
        }
        break;
    case ReportCommandLine::Parsed::Action::help:
    case ReportCommandLine::Parsed::Action::version:
        break;
    }
    return 0;
}
