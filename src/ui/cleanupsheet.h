#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"
#include "model/cleanuprules.h"
#include "model/cleanupselection.h"
#include "model/trashbatchrun.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class Analysis;
class CleanUpItemsModel;
class Defaults;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStyle;
class QTreeView;

// The window's Clean Up sheet: the clean-up rules at the top (kept in the
// user defaults), the items of its scope as a checkable list with their
// pins, a live line of what would go, and Move to Trash. Nothing moves
// before that button is pressed; then the checked items move as one batch
// of the window's TrashService, spread over event-loop turns, and the sheet
// shows what came of it.
//
// Closing it while the batch runs stops the batch after the move under way;
// the sheet closes once that move ends.
class CleanUpSheet : public QDialog
{
    Q_OBJECT

public:
    // How long a batch runs before its progress bar shows.
    static constexpr int progressDelayMs = 300;

    // One moved item and the category it was listed in.
    struct MovedItem {
        AnalysisGroup category;
        AnalysisItem item;
    };

    // `scope`: the categories whose items are listed, in scan order; they,
    // `trash` and `defaults` must outlive the sheet.
    CleanUpSheet(const QList<Analysis *> &scope, TrashService &trash, Defaults &defaults, QWidget *parent = nullptr);
    ~CleanUpSheet() override;

    [[nodiscard]] const CleanUpSelection &selection() const { return m_selection; }
    [[nodiscard]] const CleanUpRules &rules() const { return m_rules; }
    [[nodiscard]] QTreeView *itemsView() const { return m_view; }
    // "3 items, 1.2G will be moved to the Trash".
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QPushButton *moveButton() const { return m_moveButton; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancelButton; }
    [[nodiscard]] QPushButton *doneButton() const { return m_doneButton; }
    [[nodiscard]] QPushButton *pinButton() const { return m_pinButton; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_progress; }
    // The batch under way or finished; null before Move to Trash.
    [[nodiscard]] TrashBatchRun *batchRun() const { return m_run; }
    [[nodiscard]] bool isMoving() const;
    [[nodiscard]] bool isShowingResult() const;
    // The result page's headline and its list of skipped and failed items.
    [[nodiscard]] QString resultText() const;
    [[nodiscard]] QStringList problemLines() const;

    // How long each turn of the batch keeps moving (TrashBatchRun); tests
    // make it zero to stop between two moves.
    void setTimeSlice(std::chrono::nanoseconds slice) { m_slice = slice; }
    // How long a batch runs before its progress bar shows; tests shorten it.
    void setProgressDelay(int milliseconds) { m_progressDelay.setInterval(milliseconds); }

    // Pins or unpins the item of `row` in the defaults; a failure is shown in the sheet.
    void setPinned(int row, bool pinned);

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    // After a batch, with the items that moved (none moved: not emitted).
    void itemsMoved(const QList<CleanUpSheet::MovedItem> &items);

private:
    void buildRulesArea(QWidget *page, bool showsStaleRule);
    void loadRulesIntoControls();
    void rulesEdited();
    void selectionChanged();
    void updatePinButton();
    void startMoving();
    void showProgress();
    void finishMoving();

    TrashService &m_trash;
    Defaults &m_defaults;
    CleanUpRules m_rules;
    CleanUpSelection m_selection;
    CleanUpItemsModel *m_model = nullptr;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_rulesArea = nullptr;
    QCheckBox *m_staleCheck = nullptr;
    QCheckBox *m_olderCheck = nullptr;
    QSpinBox *m_olderDays = nullptr;
    QCheckBox *m_largerCheck = nullptr;
    QSpinBox *m_largerAmount = nullptr;
    QComboBox *m_largerUnit = nullptr;
    QCheckBox *m_newestCheck = nullptr;
    QSpinBox *m_newestCount = nullptr;
    QTreeView *m_view = nullptr;
    QPushButton *m_pinButton = nullptr;
    QLabel *m_pinError = nullptr;
    QLabel *m_summary = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_resultLabel = nullptr;
    QListWidget *m_problems = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_doneButton = nullptr;

    QStyle *m_checkStyle = nullptr;
    QPointer<TrashBatchRun> m_run;
    QList<TrashService::Request> m_requests;
    QTimer m_progressDelay;
    std::optional<std::chrono::nanoseconds> m_slice;
    bool m_closeWhenStopped = false;
    bool m_loadingRules = false;
};
