#pragma once

#include <QString>

#include <functional>

// The program's diagnostic lines. Each line goes to standard output as it
// stands, ended by "\n" and flushed at once, so the lines are in order with
// whatever else the process prints and survive a crash right after.
class Console
{
public:
    using Sink = std::function<void(const QString &line)>;

    // Writes `line` (without its "\n") to the current sink.
    static void writeLine(const QString &line);

    // Sends the lines to `sink` instead of standard output (tests read them
    // this way); an empty sink restores standard output. Returns the sink
    // that was in place.
    static Sink setSink(Sink sink);
};
