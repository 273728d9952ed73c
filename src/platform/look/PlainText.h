#pragma once

#include <QString>

namespace marbletray {

/// Text from outside the program (file names, paths, link and note names, network and
/// city names, feed versions, error texts) shown where Qt would guess at markup, or where
/// a line break or a direction control would change what our own sentence says.
class PlainText final
{
public:
    /// A tool tip that shows `text` as it is, on one line (`oneLine`): Qt reads any tool tip
    /// that looks like markup as rich text, so the text is escaped into rich text of its
    /// own. Empty for an empty text (no tool tip at all).
    static QString toolTip(const QString& text);

    /// `text` on one line, every control and direction character shown, none acting: line
    /// breaks and other control characters become their visible symbols (␊, ␍…), a tab a
    /// space, and the direction embeddings, overrides, isolates and marks U+FFFD. A text
    /// that stands alone (a menu title) needs no more.
    static QString oneLine(const QString& text);

    /// `oneLine(text)` isolated (U+2068 … U+2069), to be set inside a sentence of ours:
    /// the name can neither reorder the sentence around it nor start a paragraph in it.
    static QString name(const QString& text);

    /// What a user who copies `shown` wants: the text without the isolates that `name` sets
    /// around names (a name's own direction controls are shown as U+FFFD, so every isolate
    /// in a shown text is one of ours). Pasted elsewhere, a path copied is the path.
    static QString unmarked(const QString& shown);
};

} // namespace marbletray
