#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>
#include <vector>

#include "common/qt/transparentlabel.h"

namespace tavimo {

// A lyric line. A text wider than the label is drawn in a smaller size of the same font until it
// fits (down to kMinPixelSize), then cut at its end with "…"; it is never cut at both ends. It
// may carry a one-pixel outline, and the current line of a word-timed file fills with the text
// colour from the left over the normal colour as its words are sung.
class LyricLabel : public TransparentLabel {
    Q_OBJECT
public:
    static constexpr int kMinPixelSize = 10;

    LyricLabel(const QString& text, QWidget* parent) : TransparentLabel(text, parent) {}

    void SetOutline(bool outline);
    bool Outline() const { return outline_; }

    // Word fill: the text is drawn in `under`, and in the label's own colour up to a point in the
    // word from character `begin` to `end` (exclusive) of text(), `fraction` (0 to 1) of its
    // width. Repaints only when the filled width changes by a pixel.
    void SetWordFill(int begin, int end, double fraction, const QColor& under);
    void ClearWordFill();
    void SetUnderColor(const QColor& under) {
        under_ = under;
        update();
    }
    bool HasWordFill() const { return fillX_ >= 0; }
    // The filled width in pixels from the text's left edge; -1 without word fill.
    int FillWidth() const { return fillX_; }

    // The font and text as drawn (for tests and the word fill).
    QFont FittedFont() const;
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Works out the fitted font and shown text when the text, the font or the size changed.
    void Fit() const;
    // The x of the character boundary `index` of text() in the shown text, from its left edge.
    int BoundaryX(int index) const;
    // Where the shown text is drawn in the label.
    QRect TextRect() const;

    bool outline_ = false;
    int fillX_ = -1;
    QColor under_;

    // How a text is drawn in a font and width; lines move from label to label as the song goes
    // on, so the fits of the last few texts are shared by all labels.
    struct Fitting {
        QString text;  // the text, font and width the fit was made for
        QFont font;
        int width = -1;
        QFont fitted;
        QString shown;
        QStaticText staticText;  // shown, laid out in fitted
        int shownWidth = 0;
        bool blank = true;  // nothing to draw but blanks
    };
    static Fitting MakeFitting(const QString& text, const QFont& font, int width);
    mutable Fitting fit_;
    mutable QString boundaryText_;  // the text and font boundaries_ were measured for
    mutable QFont boundaryFont_;
    mutable std::vector<int> boundaries_;
};

}  // namespace tavimo
