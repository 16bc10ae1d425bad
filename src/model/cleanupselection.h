#pragma once

#include "model/analysis.h"
#include "model/analysisgroup.h"
#include "model/analysisitem.h"
#include "model/cleanuprules.h"
#include "model/trashservice.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The rows and check marks of the window's Clean Up sheet, apart from its
// widgets: every item of the sheet's scope as it was when the sheet opened,
// which of them the rules pick, and what the user checked or unchecked
// by hand.
//
// A row is checked when it can move (it has an identity and a developer
// folder), is not pinned, and either the user checked it or, without a
// choice of the user, the rules pick it. The user's choice outlives rule
// changes; pinning drops it. The rules pick as the report's do
// (Selection::selectInCategory per category, keep-newest per section of
// each category): never a pinned item, nor one whose size or date is unknown.
class CleanUpSelection
{
public:
    struct Row {
        QPointer<Analysis> analysis;
        AnalysisGroup category = AnalysisGroup::archives;
        AnalysisItem item;
        bool pinned = false;
        bool picked = false;  // the rules pick it
        bool movable = false; // it has an identity and a developer folder (else it can never move)
        std::optional<bool> choice; // the user's own check or uncheck, kept across rule changes

        [[nodiscard]] bool checked() const; // movable && !pinned && choice.value_or(picked)
    };

    // Every item of `scope` (categories in scan order, each one's items in
    // list order, as AppData::categoryRoots() and Analysis::items() give
    // them), as it is now; `now` is the time the age rule measures from.
    // No rule is on until setRules: nothing is picked.
    CleanUpSelection(const QList<Analysis *> &scope, const QSet<QString> &pins, const QDateTime &now);

    // Picks anew with `rules`; the user's choices stay.
    void setRules(const CleanUpRules &rules);
    [[nodiscard]] const CleanUpRules &rules() const { return m_rules; }

    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }

    // False (and nothing changes) for a pinned or unmovable row.
    bool setChecked(qsizetype row, bool checked);
    // The caller stores the pin (Pins::pin/unpin). Pinning drops the user's
    // choice; the rules pick again, since a pinned item takes no place among
    // the newest kept.
    void setPinned(qsizetype row, bool pinned);

    [[nodiscard]] qsizetype checkedCount() const;
    // The sum of the known sizes of the checked rows (never wrapping around).
    [[nodiscard]] quint64 checkedSize() const;
    // Checked rows whose size is unknown: the sum is then "at least".
    [[nodiscard]] qsizetype checkedUnknownSize() const;
    // What to move, in row order.
    [[nodiscard]] QList<TrashService::Request> checkedRequests() const;

    // Drops the rows of these items (they moved).
    void removeRows(const QList<QUuid> &ids);

private:
    QList<Row> m_rows;
    QSet<QString> m_pins;
    QDateTime m_now;
    CleanUpRules m_rules;
};
