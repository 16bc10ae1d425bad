#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The open panel in which the user chooses a folder. Implemented with Qt
// Widgets in the application; tests substitute a recorded fake.
class FolderChooser
{
public:
    // The panel's settings. An implementation applies them in the order they
    // are declared here.
    struct Options {
        bool allowsMultipleSelection = false;
        bool canChooseDirectories = false;
        bool canCreateDirectories = false;
        bool canChooseFiles = false;
        QString message;  // plain text, shown as it stands
        bool showsHiddenFiles = false;
        // The folder shown first; empty leaves it to the panel.
        QString directory;
    };

    // The panel's response; any value but OK means nothing was chosen.
    enum class Response { Cancel = 0, OK = 1 };

    // Runs on the main thread once the panel is closed, with the chosen paths
    // (when the response is OK).
    using Completion = std::function<void(Response response, const QStringList &paths)>;

    virtual ~FolderChooser() = default;

    // Shows the panel and returns at once, without waiting for the user.
    virtual void begin(const Options &options, Completion completion) = 0;
    // Raises the open panel above other windows and gives it the focus.
    virtual void bringToFront() = 0;
};
