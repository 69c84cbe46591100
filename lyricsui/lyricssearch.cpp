/*
 * Finds a song's lyrics in the first existing lyric file among three candidate paths, or else in
 * the tag embedded in the song, and loads them into the store. Start queues a query for the worker
 * thread, which runs queries one at a time and posts a searching outcome, then found or not found,
 * into a mutex-guarded deque. Each post also queues a DeliverOutcomes call that drains that deque
 * into the handlers on the UI thread. RunNow does the same search and delivery directly on the
 * calling thread, and busy_ with the condition variable lets WaitIdle and the destructor tell when
 * the worker is done.
 */
#include "lyricsui/lyricssearch.h"

#include <QCoreApplication>

#include "common/files.h"
#include "lyrics/embeddedlyrics.h"
#include "lyrics/lyricfile.h"
#include "playlist/playlist.h"

namespace tavimo {

namespace {

// The text without its last three bytes (the extension "mp3" of the player's songs), + "lrc".
LocalText LyricName(const LocalText& text) {
    // Example: "a/b.mp3" (7 bytes) keeps "a/b." and becomes "a/b.lrc"; a text under 3 bytes is
    // dropped whole, leaving just "lrc".
    return LeftBytes(text, text.size() >= 3 ? text.size() - 3 : 0) + "lrc";
}

}  // namespace

std::vector<LocalText> LyricCandidates(const LyricsQuery& query) {
    // No current song gives no candidates, so FindLyricFile returns empty.
    if (!query.hasSong) return {};
    return {query.link, LyricName(query.songPath),
            query.folder + LyricName(Playlist::RowText(query.songPath))};
}

LocalText FindLyricFile(const LyricsQuery& query) {
    for (const LocalText& candidate : LyricCandidates(query)) {
        // The placeholder link names no file, whatever the folder holds.
        if (candidate != kNoLyricLink && PathExists(candidate)) return candidate;
    }
    return {};
}

LyricsSearch::LyricsSearch(LyricStore& store, Handlers handlers)
    : store_(store), handlers_(std::move(handlers)), worker_([this] { Work(); }) {}

// Clearing the queue under the lock drops searches not yet begun; one already running finishes
// before join returns, since Work tests stopping_ only between searches.
LyricsSearch::~LyricsSearch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void LyricsSearch::Start(LyricsQuery query) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(query));
    }
    wake_.notify_all();
}

void LyricsSearch::RunNow(const LyricsQuery& query) {
    // The handlers run at once, in the order the worker would post them, without passing through
    // outcomes_.
    Deliver(Outcome::kSearching);
    Deliver(Search(query) ? Outcome::kFound : Outcome::kNotFound);
}

void LyricsSearch::Deliver(Outcome outcome) {
    const std::function<void()>& handler = outcome == Outcome::kSearching ? handlers_.searching
                                           : outcome == Outcome::kFound   ? handlers_.found
                                                                          : handlers_.notFound;
    if (handler) handler();
}

void LyricsSearch::Post(Outcome outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcomes_.push_back(outcome);
    }
    // The outcome itself travels through our own queue; the queued call only wakes the UI
    // thread, and is dropped with this object.
    QMetaObject::invokeMethod(this, "DeliverOutcomes", Qt::QueuedConnection);
}

void LyricsSearch::DeliverOutcomes() {
    // The lock is released before each handler runs, so a handler may call Start without deadlock;
    // a queued call whose outcome an earlier call already drained returns at once.
    while (true) {
        Outcome outcome;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (outcomes_.empty()) return;
            outcome = outcomes_.front();
            outcomes_.pop_front();
        }
        Deliver(outcome);
    }
}

bool LyricsSearch::Search(const LyricsQuery& query) {
    const LocalText file = FindLyricFile(query);
    if (!file.empty()) {
        LoadLyricFile(file, store_);
        return true;
    }
    // No lyric file anywhere: the song may carry its lyrics in its tag.
    LyricTables embedded;
    if (!query.hasSong || !ReadEmbeddedLyrics(query.songPath, embedded)) return false;
    store_.Replace(std::move(embedded));
    return true;
}

void LyricsSearch::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const LyricsQuery query = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The mutex is free during the file work, so Start can queue and WaitIdle can wait
        // meanwhile.
        lock.unlock();

        Post(Outcome::kSearching);
        Post(Search(query) ? Outcome::kFound : Outcome::kNotFound);

        lock.lock();
        busy_ = false;
        // Wakes WaitIdle, which waits on the same condition variable for an empty queue and busy_
        // false.
        wake_.notify_all();
    }
}

void LyricsSearch::WaitIdle() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }
    // The worker's last outcomes may still sit in outcomes_ before their queued calls have run, so
    // they are delivered here directly.
    DeliverOutcomes();
}

}  // namespace tavimo
