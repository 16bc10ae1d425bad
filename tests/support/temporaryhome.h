#pragma once

#include <QByteArray>

// A home folder of the test's own, for tests that use the real Trash: made
// in the temporary folder and set as HOME (XDG_DATA_HOME unset) for the
// process, then removed with everything in it. Make it first thing in main(),
// before anything reads the home.
class TemporaryHome
{
public:
    // withDataFolder also makes ~/.local/share: Qt's moveToTrash (the
    // portable flavour) on Linux puts an item in the working folder of a
    // home without it.
    enum class Data { none, withDataFolder };
    explicit TemporaryHome(Data data = Data::none);
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    [[nodiscard]] bool isValid() const { return !m_path.isEmpty(); }
    [[nodiscard]] const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
};
