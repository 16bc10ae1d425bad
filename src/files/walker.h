#pragma once
// Private to the size walker (src/files/): included by nothing outside it.

#include "files/fserror.h"
#include "files/loadclock.h"
#include "files/walkentryreader.h"
#include "files/walkjob.h"
#include "platform/descriptorbudget.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace FolderWalkerInternal {

class WalkPool;

// Walks one task depth first with an explicit stack. Each folder is listed
// completely (one fstatat per entry, sizes summed) before any of its
// sub-folders is entered; only the sub-folders still to visit are kept.
class Walker
{
public:
    // `floor`: descriptors of the budget this thread already holds and keeps
    // between runs (its minimum).
    Walker(WalkPool *pool, int floor) : m_pool(pool), m_budget(DescriptorBudget::process()), m_floor(floor) {}

    // Walks the task's folder and takes over its descriptor (or measures the
    // job's own path, for its first task). The result is left in sum(),
    // stats() and error() until the next run. A walking thread's walker puts
    // the sub-folders of each folder it lists on the job's shared stack
    // (keeping the most recent for itself) while the descriptor budget has
    // room for the folder's descriptor; otherwise it walks them itself.
    void run(Job &job, Task task);

    // The walking thread's time, for the load: counted between resume() and
    // pause() (while it has work).
    void resume() { m_clock.start(); }
    void pause();

    [[nodiscard]] quint64 sum() const { return m_sum; }
    [[nodiscard]] const Stats &stats() const { return m_stats; }
    [[nodiscard]] const std::optional<FsError> &error() const { return m_error; }

private:
    struct Pending {
        quint32 nameOffset;
        quint32 nameLength;
        quint64 weight;
        dev_t dev;
        ino_t ino;
    };
    struct Frame {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        size_t pathLength = 0; // m_path's length while this folder is on top
        bool listed = false;
        std::string names;     // names of the pending sub-folders, each NUL-terminated
        std::vector<Pending> pending;
    };

    bool openRoot(Task &task);
    int openShared(SharedFolder &parent, const char *name);
    int reopenByPath(const SharedFolder &folder);
    bool share(Frame &frame);
    bool list(Frame &frame);
    bool pop();
    bool reopen(size_t target, size_t top);
    void push(int fd, dev_t dev, ino_t ino);
    int openWaiting(int dirFd, const char *path);
    int openChild(int parentFd, const char *name);
    void makeRoom();
    void shed();
    bool closeShallowest();
    void closeAll();
    void offerWork();
    bool offerOne();
    void fail(int code, const QString &path, FsError::Operation operation);
    [[nodiscard]] int openCount() const { return int(m_depth - m_firstOpen); }
    [[nodiscard]] std::string childPath(size_t pathLength, const char *name, size_t length) const
    {
        std::string path = m_path.substr(0, pathLength);
        if (!path.empty())
            path += '/';
        path.append(name, length);
        return path;
    }

    WalkPool *m_pool;
    DescriptorBudget &m_budget;
    const int m_floor;
    int m_tokens = 0; // descriptors of the budget held now; openCount() + kTransient stays within it
    Job *m_job = nullptr;
    EntryReader m_reader;
    std::vector<Frame> m_frames; // m_frames[0 .. m_depth) is the stack
    size_t m_depth = 0;
    size_t m_firstOpen = 0; // frames [m_firstOpen, m_depth) hold open descriptors
    std::string m_path;     // path of the top folder below the measured folder
    quint64 m_sum = 0;
    Stats m_stats;
    LoadClock m_clock;
    std::optional<FsError> m_error;
};

} // namespace FolderWalkerInternal
