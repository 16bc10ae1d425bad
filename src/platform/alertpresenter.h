#pragma once

#include <QString>
#include <QStringList>

// Modal alerts. Implemented with Qt Widgets in the application; tests
// substitute a recorded fake.
class AlertPresenter
{
public:
    enum class Style { Warning, Informational, Critical };

    struct Alert {
        QString messageText;      // the headline
        QString informativeText;  // the details below it
        Style style = Style::Warning;
        QStringList buttonTitles; // left to right as the platform orders them; the first is the default
    };

    virtual ~AlertPresenter() = default;

    // Shows `alert` modally and returns once the user dismissed it, with the
    // index of the button pressed, or -1 when it was closed otherwise.
    // Every text is shown as plain text, never interpreted as markup.
    virtual int runModal(const Alert &alert) = 0;
};
