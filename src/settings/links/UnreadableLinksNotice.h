#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace marbletray {

class LinkStore;

/// The links editor's word on a saved tree that did not load whole: how many links were
/// left out, that a copy of the stored links is kept, and a way to save that copy as a file
/// (written for this user only) or to dismiss the notice. Shown while a copy waits for the
/// user; a copy dealt with is not shown again. Main thread only.
class UnreadableLinksNotice final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnreadableLinksNotice)

public:
    explicit UnreadableLinksNotice(LinkStore& store, QWidget* parent = nullptr);

    /// Asks the store's chooser where to save the copy shown and writes it there, off the
    /// main thread.
    void saveCopy();
    /// The user has read the notice and keeps no file.
    void dismiss();

    /// The file name proposed for a copy saved today.
    static QString suggestedFileName();

Q_SIGNALS:
    /// A save ended (written, failed or cancelled), for tests.
    void saveFinished();

private:
    void render();

    LinkStore& m_store;
    QLabel* m_messageLabel;
    QLabel* m_errorLabel;
    QPushButton* m_saveButton;
    QPushButton* m_dismissButton;
    bool m_saving = false;
};

} // namespace marbletray
