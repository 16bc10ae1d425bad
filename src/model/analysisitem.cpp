/*
 * Makes item records, each with a new id.
 */
#include "model/analysisitem.h"

AnalysisItem AnalysisItem::make(QString path, QString displayName, quint64 totalSize, QDateTime modifyDate,
                                std::optional<QString> groupLabel)
{
    // Values match members by position, so keep the declaration order; the two omitted flags stay
    // true.
    return AnalysisItem{
        QUuid::createUuid(),   std::move(path), std::move(displayName), totalSize,    std::move(modifyDate),
        std::move(groupLabel), std::nullopt,    std::nullopt,           std::nullopt, {}};
}
