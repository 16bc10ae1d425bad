#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The program's progress bar: a rounded track in the control-background
// colour with a rounded fill, painted with the pink-to-orange gradient, over
// `progress` of the track's width. Exactly `height` points high and as wide as
// its parent's layout makes it. Changes of the fill are animated (ease in and
// out) while the bar is visible. Screen readers see a progress bar with a
// value in percent; one given an accessible name tells them of each step.
class ProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBar(double height, QWidget *parent = nullptr);

    // The fraction of the track to fill, kept as given. Values outside 0...1
    // are drawn as an empty or a full track.
    void setProgress(double progress);
    [[nodiscard]] double progress() const { return m_progress; }
    // The progress in whole percent, 0 to 100: the value screen readers get.
    [[nodiscard]] int percent() const;
    // The fraction drawn right now; equals progress() once the animation ends.
    [[nodiscard]] double displayedProgress() const { return m_displayed; }
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] double barHeight() const { return m_height; }
    // Half the thickness: both ends of the track and of the fill are round.
    [[nodiscard]] double cornerRadius() const { return m_height / 2.0; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // How much of the track the fill covers as drawn now.
    [[nodiscard]] double fillWidth() const;

    const double m_height;
    double m_progress = 0.0;
    double m_displayed = 0.0;
    double m_paintedFillWidth = -1.0;
    QVariantAnimation m_animation;
};
