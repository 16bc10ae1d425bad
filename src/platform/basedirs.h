#pragma once

#include <QByteArray>
#include <QString>

// The user's base folders, found one way for the whole program (the
// settings, the Trash, what is remembered between runs) as the XDG
// base-directory rules say: $XDG_CONFIG_HOME, $XDG_DATA_HOME and
// $XDG_STATE_HOME when they are absolute paths (a relative one is ignored,
// as if unset), else below the home folder. Read on every call: nothing is
// cached, so a test may change the environment.
namespace BaseDirs {

// $HOME when it is an absolute path, else the home the user database gives
// the effective user when that is one; empty when neither.
[[nodiscard]] QByteArray home();

// $XDG_CONFIG_HOME, else ~/.config; empty when neither can be known.
[[nodiscard]] QByteArray configHome();
// $XDG_DATA_HOME, else ~/.local/share; empty when neither can be known.
[[nodiscard]] QByteArray dataHome();
// $XDG_STATE_HOME, else ~/.local/state; empty when neither can be known.
[[nodiscard]] QByteArray stateHome();

// Why a base folder named by `variable` ("XDG_CONFIG_HOME") is empty, as
// the end of a sentence: "no home folder is known: ...".
[[nodiscard]] QString missingReason(const char *variable);

} // namespace BaseDirs
