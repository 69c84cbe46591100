#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/localtext.h"
#include "lyrics/lyrictables.h"

namespace tavimo {

// What a search needs of the current song, copied on the UI thread when it is started, so the
// search never reads the playlist or the settings while the user changes them.
struct LyricsQuery {
    bool hasSong = false;  // a song is current
    LocalText songPath;
    LocalText link;    // the associated lyric file, " " when none
    LocalText folder;  // the lyrics folder, used as a plain prefix
};

// The places a song's lyric file may be, in order: the associated file, the file beside the
// song, the file in the lyrics folder (each with the song's last three bytes replaced by "lrc").
std::vector<LocalText> LyricCandidates(const LyricsQuery& query);

// The first candidate that exists, or an empty text.
LocalText FindLyricFile(const LyricsQuery& query);

// Runs lyric searches one at a time, in the order started, on a worker thread of its own. A
// search loads the file it finds into the store; its outcome reaches the UI thread as queued
// calls, in order: searching, then found or not found.
class LyricsSearch : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> searching;
        std::function<void()> found;     // the store holds the new tables
        std::function<void()> notFound;  // the store is unchanged
    };

    LyricsSearch(LyricStore& store, Handlers handlers);
    ~LyricsSearch() override;

    // Queues a search; returns at once.
    void Start(LyricsQuery query);
    // Runs a search on the calling (UI) thread, before returning.
    void RunNow(const LyricsQuery& query);
    // Waits until every queued search has been run and its outcome delivered (for tests).
    void WaitIdle();

private:
    enum class Outcome { kSearching, kFound, kNotFound };

    // Delivers the outcomes the worker has queued, in order (UI thread).
    Q_INVOKABLE void DeliverOutcomes();
    void Deliver(Outcome outcome);
    void Post(Outcome outcome);
    void Work();
    // True when a file was found and loaded.
    bool Search(const LyricsQuery& query);

    LyricStore& store_;
    Handlers handlers_;  // UI thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<LyricsQuery> queue_;  // guarded by mutex_
    std::deque<Outcome> outcomes_;   // guarded by mutex_
    bool busy_ = false;              // guarded by mutex_: a search is being run
    bool stopping_ = false;          // guarded by mutex_
    std::thread worker_;
};

}  // namespace tavimo
