#pragma once

#include "platform/OwnTemporaryFile.h"
#include "sync/ExportData.h"
#include "sync/ReplacePlan.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace marbletray {

class LinkStore;

/// The backup a replace import writes of the tree it replaces, written ahead while the
/// file is read and while the user is asked: `take` holds the state (main thread, cheap),
/// `write` encodes it into a hidden temporary file in the backup folder (any thread), and a
/// replace that finds the store as it was only names that file (`keepIfCurrent`). What the
/// replace does to that tree is worked out beside it (`planReplace`). Whatever is not kept
/// is removed by `discard`, or when the object goes.
class BackupAhead final
{
public:
    /// The tree and settings of `store` as they are now. Main thread.
    static BackupAhead take(const LinkStore& store);

    BackupAhead(BackupAhead&& other) noexcept;
    BackupAhead& operator=(BackupAhead&&) = delete;
    BackupAhead(const BackupAhead&) = delete;
    BackupAhead& operator=(const BackupAhead&) = delete;
    ~BackupAhead();

    /// Says that `write`, or `planReplace`, is about to run on another thread (once for each):
    /// `keepIfCurrent` and `discard` wait until each has ended. Any thread, before the work
    /// starts and before anyone may wait for it.
    void expectWork();
    /// Says that a piece of work expected has ended: `write` says so as it returns, the caller
    /// of `planReplace` once it has returned, and a caller whose work will not run after all
    /// says so instead. Any thread.
    void endWork();
    /// Encodes the state taken and writes it to a temporary file in the backup folder (for
    /// this user alone, on disk before this returns). Any thread; once.
    void write();
    /// Works out the replace of the tree taken by `imported` (`ReplacePlan`), for
    /// `keepIfCurrent` to hand over. Any thread, before the work expected for it has ended.
    void planReplace(std::vector<LinkItem> imported);

    /// When `store` still holds what was taken and the file was written, gives the file its
    /// backup name and returns its path; none otherwise (the caller writes a backup anew).
    /// When `store` holds what was taken, `plan` (if given) gets the replace worked out, if
    /// any. Work still running is waited for: a user answers later than it ends. Main
    /// thread.
    std::optional<QString> keepIfCurrent(const LinkStore& store, std::optional<ReplacePlan>* plan = nullptr);

    /// Removes the file `write` made unless `keepIfCurrent` kept it, once work still running
    /// has ended. Main thread.
    void discard();

    /// The name the temporary files of `write` are made beside.
    static QString temporaryTargetName();

private:
    explicit BackupAhead(ExportData document);
    void waitForWork();
    /// Closes the temporary file written and forgets its name.
    void forgetTemporary();

    // The pieces of work expected that have not ended yet.
    struct Progress
    {
        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
    };

    ExportData m_document;
    std::optional<ReplacePlan> m_plan;
    std::unique_ptr<Progress> m_progress = std::make_unique<Progress>();
    QString m_temporaryPath;
    int m_temporaryFd = -1;
    OwnTemporaryFile::Identity m_temporaryIdentity;
};

} // namespace marbletray
