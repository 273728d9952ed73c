#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace marbletray {

class PlainMessageBox;

/// A box built before it is shown (see `PreferencesAlertPresenter::prepareImportQuestion` and
/// `prepareMessage`): deleted with this, unless its window went first and took it along.
class ReadyBox
{
    Q_DISABLE_COPY(ReadyBox)

public:
    ReadyBox() = default;
    explicit ReadyBox(PlainMessageBox* box);
    ReadyBox(ReadyBox&& other) noexcept;
    ReadyBox& operator=(ReadyBox&& other) noexcept;
    ~ReadyBox();

    bool isEmpty() const { return m_box.isNull(); }
    /// The box, now the caller's; null when there was none or its window deleted it.
    PlainMessageBox* take();

private:
    QPointer<PlainMessageBox> m_box;
};

/// The questions and messages of the preferences window: modal message boxes over the
/// window, plain text, destructive answers never the default. Tests answer them by
/// overriding the members.
class PreferencesAlertPresenter
{
public:
    enum class ImportChoice
    {
        Replace,
        Merge,
        Cancel,
    };

    virtual ~PreferencesAlertPresenter() = default;

    /// "cloudSync.loadConfirmTitle": true for "cloudSync.loadConfirmAction"; Cancel is the
    /// default and the Escape button.
    virtual bool confirmLoadReplace(QWidget* parent);
    /// Asked when "Sync now" finds a sync file it cannot use: "cloudSync.replaceUnusable.title"
    /// over what replacing it loses (`newerFormat`: a newer program's file). True for
    /// "cloudSync.replaceUnusable.action"; Cancel is the default and the Escape button.
    virtual bool confirmReplaceUnusableSyncFile(QWidget* parent, bool newerFormat);
    /// How to bring in a file's links: "import.howTo" with Replace All, Merge (when
    /// `offerMerge`) and Cancel, the default and Escape button. `refusal`, when not empty,
    /// says why a merge was refused and comes first. `ready`, the first question built
    /// ahead over the same `parent`, is shown instead of a new one (the question is then
    /// the first one: no refusal, Merge offered). `whileAsked` runs once the question has
    /// been on screen a moment, if it is still asked then.
    virtual ImportChoice askImportMode(QWidget* parent, const QString& refusal, bool offerMerge,
                                       ReadyBox ready, std::function<void()> whileAsked = {});
    /// The first question of `askImportMode` over `parent`, built and laid out while the
    /// file is still read, so that it shows as soon as the file is ready.
    virtual ReadyBox prepareImportQuestion(QWidget* parent);
    /// A result: the localised `titleKey` over `message` (plain text); a warning when
    /// `warning`. `ready`, a result built ahead by `prepareMessage` over the same `parent`
    /// and title, is shown instead of a new box when this is no warning.
    virtual void showMessage(QWidget* parent, const QString& titleKey, const QString& message, bool warning,
                             ReadyBox ready = {});
    /// The box of `showMessage` for a result that is no warning, built and laid out before its
    /// text is known.
    virtual ReadyBox prepareMessage(QWidget* parent, const QString& titleKey);
    /// An export written: "export.title" over "backup.exportSuccess %@" with `path` on one
    /// line, never broken at its slashes.
    virtual void showExported(QWidget* parent, const QString& path);
};

} // namespace marbletray
