#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Small helpers that build fixture trees in a temporary folder.
namespace Fixture {

// Creates the folder and its parents; fails the process loudly if it cannot.
void makeDir(const QString &path);
// Writes a file of exactly `size` bytes, creating its parent folders.
void writeFile(const QString &path, qint64 size);
void writeFile(const QString &path, const QByteArray &content);
// The size the file system reports for a folder's own entry.
[[nodiscard]] quint64 ownSize(const QString &path);

// The id tests drop to when they need an unprivileged user ("nobody").
inline constexpr unsigned kUnprivilegedId = 65534;
// True when the process may drop to the unprivileged id (it runs as root).
[[nodiscard]] bool canDropPrivileges();
// Runs `fn` in a forked child that first switches group and user to the
// unprivileged id; returns the child's exit status (fn's result), or -1 when
// the child could not drop privileges or died. The parent is untouched.
[[nodiscard]] int runUnprivileged(const std::function<int()> &fn);

} // namespace Fixture
